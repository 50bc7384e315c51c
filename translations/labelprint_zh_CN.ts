<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>TLabelJob</name>
    <message>
        <source>cannot use print queue "%1": %2</source>
        <translation>无法使用打印队列“%1”：%2</translation>
    </message>
    <message>
        <source>no print queue named "%1"</source>
        <translation>没有名为“%1”的打印队列</translation>
    </message>
    <message>
        <source>no barcode value</source>
        <translation>没有条码值</translation>
    </message>
    <message>
        <source>empty barcode value</source>
        <translation>条码值为空</translation>
    </message>
    <message>
        <source>barcode "%1" cannot be encoded: %2</source>
        <translation>条码“%1”无法编码：%2</translation>
    </message>
    <message>
        <source>the labels could not be made from the template %1</source>
        <translation>无法用模板 %1 生成标签</translation>
    </message>
    <message>
        <source>printing was stopped; nothing printed</source>
        <translation>打印已停止；未打印任何内容</translation>
    </message>
    <message>
        <source>, printed without bars</source>
        <translation>，打印时没有条码</translation>
    </message>
    <message>
        <source>%1 has no value</source>
        <translation>%1 没有值</translation>
    </message>
    <message>
        <source>%1 "%2" cannot be encoded: %3</source>
        <translation>%1“%2”无法编码：%3</translation>
    </message>
    <message>
        <source>, printed without a symbol</source>
        <translation>，打印时没有符号</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>条码值为空</translation>
    </message>
    <message>
        <source>not numeric</source>
        <translation>不是数字</translation>
    </message>
    <message>
        <source>wrong check digit</source>
        <translation>校验位错误</translation>
    </message>
    <message>
        <source>too long</source>
        <translation>太长</translation>
    </message>
    <message>
        <source>%1 records print without their code:</source>
        <translation>%1 条记录的标签打印时没有条码：</translation>
    </message>
    <message>
        <source>the barcode runs off the printable label</source>
        <translation>条码超出标签的可打印范围</translation>
    </message>
    <message>
        <source>its modules are narrower than one printer dot</source>
        <translation>模块窄于打印机的一个点</translation>
    </message>
    <message>
        <source>module %1 mm, below the %2 minimum of %3 mm</source>
        <translation>模块 %1 mm，小于 %2 的最小模块 %3 mm</translation>
    </message>
    <message>
        <source>no decoder reads %1</source>
        <translation>没有能读取 %1 的解码器</translation>
    </message>
    <message>
        <source>the decoder reads nothing</source>
        <translation>解码器读不出条码</translation>
    </message>
    <message>
        <source>the decoder reads &quot;%1&quot;</source>
        <translation>解码器读成了“%1”</translation>
    </message>
    <message>
        <source>no quantity</source>
        <translation>没有数量</translation>
    </message>
    <message>
        <source>empty quantity</source>
        <translation>数量为空</translation>
    </message>
    <message>
        <source>quantity &quot;%1&quot; is not a number</source>
        <translation>数量“%1”不是数字</translation>
    </message>
    <message>
        <source>quantity %1 is not a whole number</source>
        <translation>数量 %1 不是整数</translation>
    </message>
    <message>
        <source>quantity %1</source>
        <translation>数量 %1</translation>
    </message>
    <message>
        <source>record %1 (%2): quantity %3 is more than %4 labels of one record</source>
        <translation>记录 %1（%2）：数量 %3 超过了每条记录 %4 张标签的上限</translation>
    </message>
    <message>
        <source>job %1 read its records from standard input, which cannot be read again</source>
        <translation>任务 %1 的记录来自标准输入，无法再次读取</translation>
    </message>
    <message>
        <source>job %1 printed no record %2 (its records: %3)</source>
        <translation>任务 %1 没有打印记录 %2（它的记录：%3）</translation>
    </message>
    <message>
        <source>the template %1 has changed since job %2 was printed, so its labels would not be the same</source>
        <translation>标签模板 %1 在任务 %2 打印之后已被修改，打出的标签将不再相同</translation>
    </message>
    <message>
        <source>record %1 (%2) of job %3 is no longer there: the records have changed since</source>
        <translation>任务 %3 的记录 %1（%2）已不存在：数据记录在打印之后已有变化</translation>
    </message>
    <message>
        <source>record %1 has changed since job %2 was printed: it was %3, it is now %4</source>
        <translation>记录 %1 在任务 %2 打印之后已有变化：原为 %3，现为 %4</translation>
    </message>
    <message>
        <source>the print journal could not be read; it was kept as %1 and a new one started</source>
        <translation>打印记录文件无法读取，已保存为 %1，并重新开始记录</translation>
    </message>
</context>
<context>
    <name>batch</name>
    <message>
        <source>the template is protected by a password; batch mode cannot ask for it</source>
        <translation>模板受密码保护；批处理方式无法询问密码</translation>
    </message>
    <message>
        <source>question "%1" answered No (batch mode)</source>
        <translation>问题“%1”已回答“否”（批处理方式）</translation>
    </message>
    <message>
        <source>INPUT "%1" answered with its default "%2" (batch mode)</source>
        <translation>INPUT“%1”已用默认值“%2”回答（批处理方式）</translation>
    </message>
    <message>
        <source>MESSAGEBOX "%1" answered with its first button (%2) (batch mode)</source>
        <translation>MESSAGEBOX“%1”已用第一个按钮（%2）回答（批处理方式）</translation>
    </message>
    <message>
        <source>the database file</source>
        <translation>数据库文件</translation>
    </message>
    <message>
        <source>its database password</source>
        <translation>数据库密码</translation>
    </message>
    <message>
        <source>the table</source>
        <translation>数据表</translation>
    </message>
    <message>
        <source>the field printed as the barcode</source>
        <translation>打印为条码的字段</translation>
    </message>
    <message>
        <source>the field printed as the label name</source>
        <translation>打印为标签名的字段</translation>
    </message>
    <message>
        <source>only records whose barcode contains X</source>
        <translation>只打印条码含有 X 的记录</translation>
    </message>
    <message>
        <source>only records whose name contains Y</source>
        <translation>只打印名称含有 Y 的记录</translation>
    </message>
    <message>
        <source>the label template (default: Print.frf beside the program
or in its installed data folder)</source>
        <translation>标签模板（默认：程序旁或其安装数据文件夹中的 Print.frf）</translation>
    </message>
    <message>
        <source>write the labels into a PDF file</source>
        <translation>把标签写入 PDF 文件</translation>
    </message>
    <message>
        <source>print them on a CUPS print queue</source>
        <translation>在 CUPS 打印队列上打印</translation>
    </message>
    <message>
        <source>copies of every page (default 1)</source>
        <translation>每页的份数（默认 1）</translation>
    </message>
    <message>
        <source>only these pages, e.g. 1,3,5-12 or 7-</source>
        <translation>只打印这些页，例如 1,3,5-12 或 7-</translation>
    </message>
    <message>
        <source>start on label position N of the first sheet, counted
across, then down (default 1)</source>
        <translation>从第一张纸的第 N 个标签位置开始，
先横向再纵向计数（默认 1）</translation>
    </message>
    <message>
        <source>takes a number from 1 to 9999</source>
        <translation>须为 1 到 9999 的数</translation>
    </message>
    <message>
        <source>takes a label position from 1 on</source>
        <translation>须为从 1 起的标签位置</translation>
    </message>
    <message>
        <source>%1 %2, not "%3"</source>
        <translation>%1 %2，而不是“%3”</translation>
    </message>
    <message>
        <source>%1 is required</source>
        <translation>缺少 %1</translation>
    </message>
    <message>
        <source>give one of --pdf FILE and --print QUEUE</source>
        <translation>请给出 --pdf FILE 与 --print QUEUE 之一</translation>
    </message>
    <message>
        <source>--pages takes page numbers such as 1,3,5-12, not "%1"</source>
        <translation>--pages 须为页码，例如 1,3,5-12，而不是“%1”</translation>
    </message>
    <message>
        <source>%1 has no table "%2" (its tables: %3)</source>
        <translation>%1 中没有数据表“%2”（其数据表：%3）</translation>
    </message>
    <message>
        <source>table "%1" has no field "%2" (its fields: %3)</source>
        <translation>数据表“%1”中没有字段“%2”（其字段：%3）</translation>
    </message>
    <message>
        <source>no records to print; nothing written</source>
        <translation>没有可打印的记录；未写入任何内容</translation>
    </message>
    <message>
        <source>printing: %1 of %2 pages</source>
        <translation>正在打印：第 %1 页，共 %2 页</translation>
    </message>
    <message>
        <source>%1 of %2 records, %3 pages</source>
        <translation>%1/%2 条记录，%3 页</translation>
    </message>
    <message>
        <source>(the main window)</source>
        <translation>（主窗口）</translation>
    </message>
    <message>
        <source>Prints one label per record of a table of an Access (.mdb, .accdb) or SQLite
database, without a window.
</source>
        <translation>为 Access（.mdb、.accdb）或 SQLite 数据库中数据表的每条记录打印一个标签，
不打开窗口。
</translation>
    </message>
    <message>
        <source>this text</source>
        <translation>显示本说明</translation>
    </message>
    <message>
        <source>Exit codes: 0 done, 1 usage error, 2 database or template error, 3 printing error.
</source>
        <translation>退出码：0 完成，1 用法错误，2 数据库或模板错误，3 打印错误。
</translation>
    </message>
    <message>
        <source>unexpected argument "%1"</source>
        <translation>多余的参数“%1”</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>未知选项 %1</translation>
    </message>
    <message>
        <source>%1 given twice</source>
        <translation>%1 给出了两次</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 需要一个值</translation>
    </message>
    <message>
        <source>the label template %1 could not be read</source>
        <translation>无法读取标签模板 %1</translation>
    </message>
    <message>
        <source>%1 labels on %2 pages sent to %3</source>
        <translation>%1 个标签，%2 页，已发送到 %3</translation>
    </message>
    <message>
        <source>%1 labels on %2 pages written to %3</source>
        <translation>%1 个标签，%2 页，已写入 %3</translation>
    </message>
    <message>
        <source>Try 'labelprint --help'.
</source>
        <translation>请试用“labelprint --help”。
</translation>
    </message>
    <message>
        <source>record %1 (%2): %3</source>
        <translation>记录 %1（%2）：%3</translation>
    </message>
    <message>
        <source>the database file: .mdb, .accdb, SQLite, or .csv/.tsv/.txt
(one table named after the file); - reads CSV from
standard input as the table stdin; or a server:
postgresql://USER@HOST[:PORT]/DB, mysql://USER@HOST/DB,
odbc://DSN</source>
        <translation>数据库文件：.mdb、.accdb、SQLite 或 .csv/.tsv/.txt
（一个以文件名命名的数据表）；- 从标准输入读取 CSV，
作为数据表 stdin；或者服务器：
postgresql://USER@HOST[:PORT]/DB、mysql://USER@HOST/DB、
odbc://DSN</translation>
    </message>
    <message>
        <source>its database password, or the server user's password</source>
        <translation>数据库密码，或服务器用户的密码</translation>
    </message>
    <message>
        <source>Prints one label per record of a table of an Access (.mdb, .accdb) or SQLite
database, a CSV or TSV file, or a database server, without a window.
</source>
        <translation>为 Access（.mdb、.accdb）或 SQLite 数据库、CSV 或 TSV 文件或数据库服务器中
数据表的每条记录打印一个标签，不打开窗口。
</translation>
    </message>
    <message>
        <source>move and scale the PDF by the calibration of QUEUE</source>
        <translation>按 QUEUE 的校准移动和缩放 PDF</translation>
    </message>
    <message>
        <source>read every barcode back from the pages at the printer's
resolution (203 dpi for a PDF) before anything is sent;
a label that does not read back refuses the job (exit 3)</source>
        <translation>发送前按打印机的分辨率（PDF 为 203 dpi）读回页面上的
每个条码；有标签读不回时拒绝打印（退出码 3）</translation>
    </message>
    <message>
        <source>with --verify, name unreadable labels but print anyway</source>
        <translation>与 --verify 一起：列出读不回的标签，但仍然打印</translation>
    </message>
    <message>
        <source>--calibrate-for goes with --pdf; a queue takes its own calibration</source>
        <translation>--calibrate-for 只能与 --pdf 一起使用；打印队列自动使用自己的校准</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 不带值</translation>
    </message>
    <message>
        <source>%1 labels do not read back at %2 dpi:</source>
        <translation>%1 张标签的条码在 %2 dpi 下读不回：</translation>
    </message>
    <message>
        <source>record %1 (%2) &quot;%3&quot;: %4</source>
        <translation>记录 %1（%2）“%3”：%4</translation>
    </message>
    <message>
        <source>nothing printed: every barcode must read back (--allow-unreadable prints anyway)</source>
        <translation>未打印：每个条码都必须能读回（--allow-unreadable 时仍然打印）</translation>
    </message>
    <message>
        <source>printing anyway (--allow-unreadable)</source>
        <translation>仍然打印（--allow-unreadable）</translation>
    </message>
    <message>
        <source>--allow-unreadable goes with --verify</source>
        <translation>--allow-unreadable 只能与 --verify 一起使用</translation>
    </message>
    <message>
        <source>the field saying how many labels each record gets;
empty, 0 or less: none</source>
        <translation>给出每条记录打印几张标签的字段；
为空、0 或负数：不打印</translation>
    </message>
    <message>
        <source>allow up to N labels of one record (default 10000)</source>
        <translation>每条记录最多允许 N 张标签（默认 10000）</translation>
    </message>
    <message>
        <source>takes a number from 1 to 1000000</source>
        <translation>只接受 1 到 1000000 的数字</translation>
    </message>
    <message>
        <source>--max-copies goes with --copies-field</source>
        <translation>--max-copies 须与 --copies-field 一起使用</translation>
    </message>
    <message>
        <source>record %1 (%2): %3, no label printed</source>
        <translation>记录 %1（%2）：%3，不打印标签</translation>
    </message>
    <message>
        <source>no record has a quantity of 1 or more; nothing written</source>
        <translation>没有一条记录的数量在 1 以上；什么也没有写出</translation>
    </message>
    <message>
        <source>--max-copies N allows more labels of one record</source>
        <translation>--max-copies N 可允许每条记录打印更多标签</translation>
    </message>
    <message>
        <source>print job JOB of the print journal again from the same
records (see --journal); its database, table, fields,
search, template and queue are the job's</source>
        <translation>按打印记录重新打印任务 JOB，使用相同的记录
（见 --journal）；数据库、数据表、字段、
查询条件、模板和打印队列都沿用该任务的</translation>
    </message>
    <message>
        <source>with --reprint, only these records of the job, e.g. 3,7-9</source>
        <translation>与 --reprint 一起使用：只打印该任务的这些记录，如 3,7-9</translation>
    </message>
    <message>
        <source>takes a job number of the print journal</source>
        <translation>只接受打印记录中的任务编号</translation>
    </message>
    <message>
        <source>%1 does not go with --reprint: the job's own is used</source>
        <translation>%1 不能与 --reprint 一起使用：沿用该任务自己的设置</translation>
    </message>
    <message>
        <source>--records goes with --reprint</source>
        <translation>--records 须与 --reprint 一起使用</translation>
    </message>
    <message>
        <source>the print journal could not be read; it was kept as %1 and a new one started</source>
        <translation>打印记录文件无法读取，已保存为 %1，并重新开始记录</translation>
    </message>
    <message>
        <source>the print journal has no job %1 (labelprint --journal lists them)</source>
        <translation>打印记录中没有任务 %1（labelprint --journal 可列出所有任务）</translation>
    </message>
    <message>
        <source>job %1 went into the file %2; give --pdf FILE or --print QUEUE</source>
        <translation>任务 %1 打印到了文件 %2；请指定 --pdf 文件 或 --print 打印队列</translation>
    </message>
</context>
<context>
    <name>db</name>
    <message>
        <source>Cannot find the input table or query '%1'. Make sure it exists and that its name is spelled correctly.</source>
        <translation>找不到输入表或查询“%1”。请确认它存在且名称拼写正确。</translation>
    </message>
    <message>
        <source>The table cannot be read: %1</source>
        <translation>无法读取该数据表：%1</translation>
    </message>
    <message>
        <source>Could not find file '%1'.</source>
        <translation>找不到文件“%1”。</translation>
    </message>
    <message>
        <source>Could not open file '%1'.</source>
        <translation>无法打开文件“%1”。</translation>
    </message>
    <message>
        <source>Could not open file '%1'</source>
        <translation>无法打开文件“%1”</translation>
    </message>
    <message>
        <source>Unrecognized database format '%1': it is neither an Access nor a SQLite database</source>
        <translation>无法识别的数据库格式“%1”：它既不是 Access 也不是 SQLite 数据库</translation>
    </message>
    <message>
        <source>Unrecognized database format '%1': %2</source>
        <translation>无法识别的数据库格式“%1”：%2</translation>
    </message>
    <message>
        <source>Unrecognized database format '%1'</source>
        <translation>无法识别的数据库格式“%1”</translation>
    </message>
    <message>
        <source>Not a valid password.</source>
        <translation>密码无效。</translation>
    </message>
    <message>
        <source>Could not open database '%1' (%2)</source>
        <translation>无法打开数据库“%1”（%2）</translation>
    </message>
    <message>
        <source>Unrecognized database format '%1': it is neither an Access nor a SQLite database, nor a text table (.csv, .tsv, .txt)</source>
        <translation>无法识别的数据库格式“%1”：它既不是 Access 或 SQLite 数据库，也不是文本表（.csv、.tsv、.txt）</translation>
    </message>
    <message>
        <source>'%1' line %2: %3</source>
        <translation>“%1”第 %2 行：%3</translation>
    </message>
    <message>
        <source>a NUL byte: this is not a text file</source>
        <translation>含有 NUL 字节：这不是文本文件</translation>
    </message>
    <message>
        <source>the quote that opens field %1 is never closed</source>
        <translation>第 %1 个字段开头的引号没有闭合</translation>
    </message>
    <message>
        <source>text after the closing quote of field %1</source>
        <translation>第 %1 个字段的闭合引号后还有文字</translation>
    </message>
    <message>
        <source>'%1' has no header line naming its fields</source>
        <translation>“%1”没有给出字段名的标题行</translation>
    </message>
    <message>
        <source>%1 field where the header line has %2</source>
        <translation>有 %1 个字段，而标题行有 %2 个</translation>
    </message>
    <message>
        <source>%1 fields where the header line has %2</source>
        <translation>有 %1 个字段，而标题行有 %2 个</translation>
    </message>
    <message>
        <source>'%1' is too large to be read</source>
        <translation>“%1”太大，无法读取</translation>
    </message>
    <message>
        <source>Could not read file '%1'.</source>
        <translation>无法读取文件“%1”。</translation>
    </message>
    <message>
        <source>Could not read standard input.</source>
        <translation>无法读取标准输入。</translation>
    </message>
    <message>
        <source>Cannot connect to '%1'</source>
        <translation>无法连接到“%1”</translation>
    </message>
    <message>
        <source>Cannot read '%1' of '%2'</source>
        <translation>无法读取“%2”中的“%1”</translation>
    </message>
    <message>
        <source>Cannot connect to '%1': %2 support is not installed (Qt SQL driver %3, Debian package %4)</source>
        <translation>无法连接到“%1”：未安装 %2 支持（Qt SQL 驱动 %3，Debian 软件包 %4）</translation>
    </message>
    <message>
        <source>The database '%1' is damaged: %2 cannot be read</source>
        <translation>数据库“%1”已损坏：无法读取%2</translation>
    </message>
    <message>
        <source>The database '%1' is damaged: %2</source>
        <translation>数据库“%1”已损坏：%2</translation>
    </message>
    <message>
        <source>The database '%1' is encrypted in a way this program cannot read (%2)</source>
        <translation>数据库“%1”的加密方式本程序无法读取（%2）</translation>
    </message>
    <message>
        <source>The server address '%1' cannot be used: %2</source>
        <translation>服务器地址“%1”无法使用：%2</translation>
    </message>
    <message>
        <source>a '%' that starts no escape such as %2F</source>
        <translation>“%”后面不是 %2F 这样的转义</translation>
    </message>
    <message>
        <source>it starts with none of postgresql://, mysql:// and odbc://</source>
        <translation>它不以 postgresql://、mysql:// 或 odbc:// 开头</translation>
    </message>
    <message>
        <source>it holds a password; give the password in the password box or with --password instead</source>
        <translation>地址中含有密码；请在密码框中或用 --password 给出密码</translation>
    </message>
    <message>
        <source>an ODBC data source takes no options</source>
        <translation>ODBC 数据源不接受选项</translation>
    </message>
    <message>
        <source>it names no ODBC data source (odbc://DSN)</source>
        <translation>没有指明 ODBC 数据源（odbc://DSN）</translation>
    </message>
    <message>
        <source>an IPv6 address without its ']'</source>
        <translation>IPv6 地址缺少“]”</translation>
    </message>
    <message>
        <source>text after the IPv6 address</source>
        <translation>IPv6 地址后还有文字</translation>
    </message>
    <message>
        <source>the port '%1' is no number from 1 to 65535</source>
        <translation>端口“%1”不是 1 到 65535 之间的数</translation>
    </message>
    <message>
        <source>a database name holding '/'</source>
        <translation>数据库名中含有“/”</translation>
    </message>
    <message>
        <source>the option '%1' is not name=value</source>
        <translation>选项“%1”不是 名称=值 的形式</translation>
    </message>
    <message>
        <source>give the port after the host (host:port)</source>
        <translation>请把端口写在主机之后（主机:端口）</translation>
    </message>
    <message>
        <source>it names no host (mysql://user@host/database)</source>
        <translation>没有指明主机（mysql://用户@主机/数据库）</translation>
    </message>
    <message>
        <source>Unknown column '%1' in table '%2'</source>
        <translation>数据表“%2”中没有字段“%1”</translation>
    </message>
    <message>
        <source>Unknown column '%1' in WHERE in table '%2'</source>
        <translation>数据表“%2”中没有条件所用的字段“%1”</translation>
    </message>
    <message>
        <source>Field '%1' not found</source>
        <translation>找不到字段“%1”</translation>
    </message>
    <message>
        <source>The database '%1' is damaged or unreadable: %2 (%3)</source>
        <translation>数据库“%1”已损坏或无法读取：%2（%3）</translation>
    </message>
    <message>
        <source>Cannot read '%1' of the database '%2' (%3)</source>
        <translation>无法读取数据库“%2”中的“%1”（%3）</translation>
    </message>
    <message>
        <source>its list of tables cannot be read</source>
        <translation>无法读取其数据表清单</translation>
    </message>
    <message>
        <source>table '%1' cannot be read</source>
        <translation>无法读取数据表“%1”</translation>
    </message>
    <message>
        <source>table '%1'</source>
        <translation>数据表“%1”</translation>
    </message>
    <message>
        <source>its list of tables</source>
        <translation>其数据表清单</translation>
    </message>
    <message>
        <source>it is not an Access database</source>
        <translation>它不是 Access 数据库</translation>
    </message>
    <message>
        <source>the Access database header is cut short</source>
        <translation>Access 数据库的文件头不完整</translation>
    </message>
    <message>
        <source>unknown Access file version %1</source>
        <translation>未知的 Access 文件版本 %1</translation>
    </message>
    <message>
        <source>the file size is not a whole number of database pages (truncated or damaged file)</source>
        <translation>文件大小不是数据库页的整数倍（文件被截断或已损坏）</translation>
    </message>
    <message>
        <source>the file is too short to hold an Access database (truncated file)</source>
        <translation>文件太短，容不下 Access 数据库（文件被截断）</translation>
    </message>
    <message>
        <source>the encryption header is cut short</source>
        <translation>加密头不完整</translation>
    </message>
    <message>
        <source>the encryption header is damaged</source>
        <translation>加密头已损坏</translation>
    </message>
    <message>
        <source>the encryption header's %1 is damaged</source>
        <translation>加密头中的%1已损坏</translation>
    </message>
    <message>
        <source>the encryption header's spin count is damaged</source>
        <translation>加密头中的迭代次数已损坏</translation>
    </message>
    <message>
        <source>the encryption header's password key is damaged</source>
        <translation>加密头中的密码密钥已损坏</translation>
    </message>
    <message>
        <source>key data</source>
        <translation>密钥数据</translation>
    </message>
    <message>
        <source>password key</source>
        <translation>密码密钥</translation>
    </message>
    <message>
        <source>hash algorithm %1</source>
        <translation>散列算法 %1</translation>
    </message>
    <message>
        <source>cipher algorithm %1</source>
        <translation>加密算法 %1</translation>
    </message>
    <message>
        <source>cipher %1</source>
        <translation>加密算法 %1</translation>
    </message>
    <message>
        <source>chaining %1</source>
        <translation>分组链接方式 %1</translation>
    </message>
    <message>
        <source>RC4 key of %1 bits</source>
        <translation>%1 位的 RC4 密钥</translation>
    </message>
    <message>
        <source>AES key of %1 bits</source>
        <translation>%1 位的 AES 密钥</translation>
    </message>
    <message>
        <source>spin count %1</source>
        <translation>迭代次数 %1</translation>
    </message>
    <message>
        <source>encryption version 4.4 with flags %1</source>
        <translation>带标志 %1 的加密版本 4.4</translation>
    </message>
    <message>
        <source>encryption version %1</source>
        <translation>加密版本 %1</translation>
    </message>
    <message>
        <source>AES encryption with algorithm %1</source>
        <translation>算法为 %1 的 AES 加密</translation>
    </message>
    <message>
        <source>A value is too long to be read</source>
        <translation>有一个值太长，无法读取</translation>
    </message>
</context>
<context>
    <name>rtl</name>
    <message>
        <source>'%1' is not a valid integer value</source>
        <translation>“%1”不是有效的整数值</translation>
    </message>
    <message>
        <source>'%1' is not a valid floating point value</source>
        <translation>“%1”不是有效的数值</translation>
    </message>
    <message>
        <source>'%1' is not a valid date</source>
        <translation>“%1”不是有效的日期</translation>
    </message>
    <message>
        <source>'%1' is not a valid time</source>
        <translation>“%1”不是有效的时间</translation>
    </message>
    <message>
        <source>Invalid argument to date encode</source>
        <translation>日期编码的参数无效</translation>
    </message>
    <message>
        <source>Invalid argument to time encode</source>
        <translation>时间编码的参数无效</translation>
    </message>
    <message>
        <source>Could not convert variant of type (%1) into type (%2)</source>
        <translation>无法将类型 (%1) 的值转换为类型 (%2)</translation>
    </message>
    <message>
        <source>Stream read error: %1 bytes wanted at offset %2, the stream ends at %3</source>
        <translation>流读取错误：要在偏移 %2 处读取 %1 字节，但流在 %3 处结束</translation>
    </message>
    <message>
        <source>Stream write error: %1 of %2 bytes is longer than the %3 bytes the format can hold</source>
        <translation>流写入错误：%2 字节的%1超过了该格式能容纳的 %3 字节</translation>
    </message>
    <message>
        <source>Stream seek error: position %1 is before the start</source>
        <translation>流定位错误：位置 %1 在开头之前</translation>
    </message>
    <message>
        <source>Stream write error: %1 bytes could not be written</source>
        <translation>流写入错误：无法写入 %1 字节</translation>
    </message>
    <message>
        <source>Stream size cannot be negative</source>
        <translation>流的大小不能为负数</translation>
    </message>
    <message>
        <source>Cannot create file "%1". %2</source>
        <translation>无法创建文件“%1”。%2</translation>
    </message>
    <message>
        <source>Cannot open file "%1". %2</source>
        <translation>无法打开文件“%1”。%2</translation>
    </message>
    <message>
        <source>Cannot read file "%1". %2</source>
        <translation>无法读取文件“%1”。%2</translation>
    </message>
    <message>
        <source>Cannot write file "%1". %2</source>
        <translation>无法写入文件“%1”。%2</translation>
    </message>
    <message>
        <source>Cannot write file "%1". It is open for reading</source>
        <translation>无法写入文件“%1”。该文件以只读方式打开</translation>
    </message>
    <message>
        <source>Cannot seek in file "%1". %2</source>
        <translation>无法在文件“%1”中定位。%2</translation>
    </message>
    <message>
        <source>Cannot resize file "%1". %2</source>
        <translation>无法改变文件“%1”的大小。%2</translation>
    </message>
    <message>
        <source>It is a folder</source>
        <translation>这是一个文件夹</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>未赋值</translation>
    </message>
    <message>
        <source>Null</source>
        <translation>空值</translation>
    </message>
    <message>
        <source>Boolean</source>
        <translation>布尔</translation>
    </message>
    <message>
        <source>Integer</source>
        <translation>整数</translation>
    </message>
    <message>
        <source>Double</source>
        <translation>浮点数</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>String</source>
        <translation>字符串</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>List index out of bounds (%1)</source>
        <translation>列表索引越界 (%1)</translation>
    </message>
    <message>
        <source>String list does not allow duplicates</source>
        <translation>字符串列表不允许重复项</translation>
    </message>
</context>
<context>
    <name>report</name>
    <message>
        <source>Cannot open file "%1"</source>
        <translation>无法打开文件“%1”</translation>
    </message>
    <message>
        <source>Unknown picture file format</source>
        <translation>未知的图片文件格式</translation>
    </message>
    <message>
        <source>Field '%1' holds no known picture format</source>
        <translation>字段“%1”中不是可识别的图片格式</translation>
    </message>
    <message>
        <source>Missing %1</source>
        <translation>找不到 %1</translation>
    </message>
</context>
<context>
    <name>calibration</name>
    <message>
        <source>offset %1 mm across, %2 mm down; scale %3 % across, %4 % down</source>
        <translation>偏移：水平 %1 mm，垂直 %2 mm；比例：水平 %3 %，垂直 %4 %</translation>
    </message>
    <message>
        <source>--set-calibration takes QUEUE X Y [SX SY]</source>
        <translation>--set-calibration 的参数为 QUEUE X Y [SX SY]</translation>
    </message>
    <message>
        <source>offsets are millimetres from -50 to 50 with one decimal, not &quot;%1&quot;</source>
        <translation>偏移为 -50 到 50 毫米、最多一位小数，不能是“%1”</translation>
    </message>
    <message>
        <source>scales are percent from 90 to 110 with two decimals, not &quot;%1&quot;</source>
        <translation>比例为 90 到 110 的百分数、最多两位小数，不能是“%1”</translation>
    </message>
    <message>
        <source>the calibration of %1 could not be stored</source>
        <translation>无法保存 %1 的校准</translation>
    </message>
    <message>
        <source>calibration of %1: %2</source>
        <translation>%1 的校准：%2</translation>
    </message>
    <message>
        <source>--calibration-sheet takes --print QUEUE, or --pdf FILE with --calibrate-for QUEUE; not &quot;%1&quot;</source>
        <translation>--calibration-sheet 需要 --print QUEUE，或 --pdf FILE 加 --calibrate-for QUEUE；不能是“%1”</translation>
    </message>
    <message>
        <source>--calibration-sheet takes --print QUEUE, or --pdf FILE with --calibrate-for QUEUE</source>
        <translation>--calibration-sheet 需要 --print QUEUE，或 --pdf FILE 加 --calibrate-for QUEUE</translation>
    </message>
    <message>
        <source>the calibration sheet could not be sent to %1</source>
        <translation>校准页无法发送到 %1</translation>
    </message>
    <message>
        <source>the calibration sheet could not be written to %1</source>
        <translation>校准页无法写入 %1</translation>
    </message>
    <message>
        <source>calibration sheet sent to %1; enter what you measure with --set-calibration %1 X Y</source>
        <translation>校准页已发送到 %1；用 --set-calibration %1 X Y 输入量得的偏移</translation>
    </message>
    <message>
        <source>calibration sheet for %1 written to %2</source>
        <translation>%1 的校准页已写入 %2</translation>
    </message>
</context>
<context>
    <name>print</name>
    <message>
        <source>calibration sheet %1, %2 x %3 mm
offset = where a cross belongs - where it is</source>
        <translation>校准页 %1，%2 × %3 mm
偏移 = 十字应在位置 − 实际位置</translation>
    </message>
    <message>
        <source>calibration sheet %1</source>
        <translation>校准页 %1</translation>
    </message>
</context>
<context>
    <name>journal</name>
    <message>
        <source>the print journal %1 cannot be read (%2) nor put aside</source>
        <translation>打印记录文件 %1 无法读取（%2），也无法另存</translation>
    </message>
    <message>
        <source>a new print journal %1 cannot be started: %2</source>
        <translation>无法新建打印记录文件 %1：%2</translation>
    </message>
    <message>
        <source>the print journal %1 cannot be opened: %2</source>
        <translation>无法打开打印记录文件 %1：%2</translation>
    </message>
    <message>
        <source>not a print journal</source>
        <translation>不是打印记录文件</translation>
    </message>
    <message>
        <source>the print journal %1 cannot be written: %2</source>
        <translation>无法写入打印记录文件 %1：%2</translation>
    </message>
    <message>
        <source>the print journal %1 cannot be read: %2</source>
        <translation>无法读取打印记录文件 %1：%2</translation>
    </message>
    <message>
        <source>entry %1 of the print journal is damaged</source>
        <translation>打印记录中的任务 %1 已损坏</translation>
    </message>
    <message>
        <source>record numbers are written as 3,7-9 or 12-, not &quot;%1&quot;</source>
        <translation>记录编号应写成 3,7-9 或 12- 这样，而不是“%1”</translation>
    </message>
    <message>
        <source>file %1</source>
        <translation>文件 %1</translation>
    </message>
    <message>
        <source>queue %1, CUPS job %2, %3</source>
        <translation>打印队列 %1，CUPS 任务 %2，%3</translation>
    </message>
    <message>
        <source>queue %1, %2</source>
        <translation>打印队列 %1，%2</translation>
    </message>
    <message>
        <source>%1 records, %2 labels</source>
        <translation>%1 条记录，%2 张标签</translation>
    </message>
    <message>
        <source>(reprint of %1)</source>
        <translation>（重印任务 %1）</translation>
    </message>
    <message>
        <source>the print journal has no job %1</source>
        <translation>打印记录中没有任务 %1</translation>
    </message>
    <message>
        <source>  template  %1 (SHA-256 %2)</source>
        <translation>  模板      %1（SHA-256 %2）</translation>
    </message>
    <message>
        <source>  fields    barcode %1, name %2</source>
        <translation>  字段      条码 %1，名称 %2</translation>
    </message>
    <message>
        <source>, quantity %1</source>
        <translation>，数量 %1</translation>
    </message>
    <message>
        <source>  search    barcode contains &quot;%1&quot;</source>
        <translation>  查询      条码含有“%1”</translation>
    </message>
    <message>
        <source>  search    name contains &quot;%1&quot;</source>
        <translation>  查询      名称含有“%1”</translation>
    </message>
    <message>
        <source>  printed   from position %1, pages %2, %3 copies</source>
        <translation>  打印      从第 %1 个位置起，页码 %2，%3 份</translation>
    </message>
    <message>
        <source>all</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>--journal takes at most a job number</source>
        <translation>--journal 最多只接受一个任务编号</translation>
    </message>
    <message>
        <source>--journal takes a job number, not &quot;%1&quot;</source>
        <translation>--journal 只接受任务编号，而不是“%1”</translation>
    </message>
    <message>
        <source>the print journal could not be read; it was kept as %1 and a new one started</source>
        <translation>打印记录文件无法读取，已保存为 %1，并重新开始记录</translation>
    </message>
    <message>
        <source>the print journal %1 holds no jobs yet</source>
        <translation>打印记录文件 %1 中还没有任务</translation>
    </message>
    <message>
        <source>(the print journal: the last jobs, or one job's records)</source>
        <translation>（打印记录：最近的任务，或一个任务的记录）</translation>
    </message>
</context>
</TS>

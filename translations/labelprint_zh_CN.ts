<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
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
</context>
</TS>

#pragma once
// The XML form of a template (".fr3"), for report tools that read that
// form: the report's script, its data sets and variables, and its pages
// with their objects. One-way: nothing reads these files back.

#include <string>

class TfrReport;
namespace rtl {
class TStream;
}

// Writes the XML form of the report's template into the stream: what the
// designer installs as DesignerEditorHooks().WriteXmlTemplate. Raises
// EInvalidCast when a data band names a component that is not a report data
// set. The report is left as it was either way.
void WriteXmlTemplate(TfrReport& report, rtl::TStream& stream);

// Saves the template as an XML report file "<name>.fr3" (the extension of
// `fileName` replaced), written completely or not at all. Returns "" when
// done, else the message of what failed; the file is then as it was before.
std::string ExportXmlTemplate(TfrReport& report, const std::string& fileName);

/*
 * Gives report objects a by-name property interface driven by a per-class property table.
 * WriteProperty and ReadProperty look a name up in the table returned by the virtual Properties()
 * and call the entry's writer or reader. The designer's property list is built from the same table
 * by RegisterProperties, lazily through PropList whenever that list is empty. CallListMethod
 * serves string-list script methods, and the font helpers map FONT.NAME, FONT.SIZE, FONT.STYLE and
 * FONT.COLOR to parts of a font. ResolvePropertyOwner splits a dotted script name into the object
 * it addresses and the property left for that object.
 */
#include "report/model/object.h"

#include "platform/rtl/sysutils.h"
#include "report/core/process_state.h"
#include "report/model/view.h"

#include <cctype>

using rtl::TVariant;

// A default-constructed static built once; derived tables such as TfrPage's start from it, and
// Properties() picks the table for the object's class.
const TfrPropertyTable& TfrObject::PropertyTable() {
    static const TfrPropertyTable table;
    return table;
}

// A name the table does not know is ignored without error.
void TfrObject::WriteProperty(const std::string& name, const TVariant& value) {
    if (const TfrPropertyEntry* entry = Properties().Find(name)) entry->Write(*this, value);
}

TVariant TfrObject::ReadProperty(const std::string& name) {
    // A name not in the table reads as Null, the same result as a property whose value is Null.
    if (const TfrPropertyEntry* entry = Properties().Find(name)) return entry->Read(*this);
    return TVariant::Null();
}

// Rebuilds the designer list in table order, skipping entries whose IsListed test fails for this
// object, such as dialog-only properties on a report page. Each entry's editor is wrapped in a
// closure that captures this object, so the record is only usable while the object lives.
void TfrObject::RegisterProperties() {
    ClearPropList();
    for (const TfrPropertyEntry& entry : Properties().Entries()) {
        if (!entry.IsListed(*this)) continue;
        std::function<void()> editor;
        if (entry.Edit) editor = [edit = entry.Edit, this] { edit(*this); };
        // Enum entries fill their semicolon-separated choice names and values for this object; the
        // record's type is then replaced by the entry's own Type, not the one AddEnumProperty
        // derived.
        if (entry.Type & frdtEnum) {
            std::string names;
            std::vector<TVariant> values;
            entry.Choices(*this, names, values);
            AddEnumProperty(entry.Name, names, std::move(values), std::move(editor)).PropType =
                entry.Type;
        } else {
            AddProperty(entry.Name, entry.Type, std::move(editor));
        }
    }
}

// Every method name returns Null at this level.
TVariant TfrObject::CallMethod(const std::string&, const TVariant&, const TVariant&,
                               const TVariant&) {
    return TVariant::Null();
}

const std::vector<std::unique_ptr<TfrPropRec>>& TfrObject::PropList() {
    // An empty list triggers a rebuild, so clearing the list is enough to have it rebuilt on next
    // use.
    if (props_.empty()) RegisterProperties();
    return props_;
}

// Linear, case-folded search of the built list; a property the table has but does not list for
// this object is not found here.
TfrPropRec* TfrObject::FindProperty(std::string_view name) {
    for (const auto& p : PropList())
        if (TfrPropertyTable::FoldEqual{}(p->Name, name)) return p.get();
    return nullptr;
}

TfrPropRec& TfrObject::AddProperty(std::string name, uint16_t type, std::function<void()> editor) {
    auto rec = std::make_unique<TfrPropRec>();
    // Names are cut to 32 characters: a 40-character name keeps its first 32. The returned
    // reference stays valid while the record is in props_, as the record lives on the heap.
    if (name.size() > 32) name.resize(32);
    rec->Name = std::move(name);
    rec->PropType = type;
    rec->Editor = std::move(editor);
    props_.push_back(std::move(rec));
    return *props_.back();
}

TfrPropRec& TfrObject::AddEnumProperty(std::string name, std::string_view names,
                                       std::vector<TVariant> values, std::function<void()> editor) {
    TfrPropRec& rec =
        AddProperty(std::move(name), frdtEnum | (editor ? frdtHasEditor : 0), std::move(editor));
    rec.Enum = std::make_unique<rtl::TStringList>();
    std::size_t start = 0;
    // Splits at each ';': "a;b" gives a and b, "a;;b" gives a, an empty choice and b, and a
    // trailing ';' adds no empty choice; empty names give no choices.
    while (start < names.size()) {
        std::size_t end = names.find(';', start);
        if (end == std::string_view::npos) end = names.size();
        rec.Enum->Add(names.substr(start, end - start));
        start = end + 1;
    }
    // Values beyond the number of choices are kept as given.
    rec.EnumValues = std::move(values);
    // Every choice has a value, empty when none was given.
    while (static_cast<int>(rec.EnumValues.size()) < rec.Enum->Count())
        rec.EnumValues.emplace_back(std::string());
    return rec;
}

// Serves the common script methods of one string-list property. Method names are compared exactly,
// case included, against fixed names and listName plus a suffix; handled may be null and reports
// whether the method was one of these.
TVariant TfrObject::CallListMethod(rtl::TStringList& list, const std::string& listName,
                                   const std::string& method, const TVariant& a1,
                                   const TVariant& a2, const TVariant& a3, bool* handled) {
    if (handled) *handled = true;
    // The index methods act only when a1 names this list; otherwise they still count as handled
    // and return Null.
    if (method == "SETINDEXPROPERTY") {
        if (a1.AsString() == listName) list.Put(a2.AsInteger(), a3.AsString());
        return TVariant::Null();
    }
    if (method == "GETINDEXPROPERTY") {
        if (a1.AsString() == listName) return TVariant(list.Get(a2.AsInteger()));
        return TVariant::Null();
    }
    // ADD, DELETE and INDEXOF run their argument through frCalculate first, so a script can pass
    // an expression; the index methods use their arguments as given.
    if (method == listName + ".ADD") {
        list.Add(frCalculate(a1.AsString()).AsString());
        return TVariant::Null();
    }
    if (method == listName + ".CLEAR") {
        list.Clear();
        return TVariant::Null();
    }
    if (method == listName + ".DELETE") {
        list.Delete(frCalculate(a1.AsString()).AsInteger());
        return TVariant::Null();
    }
    if (method == listName + ".INDEXOF") {
        const std::string text = frCalculate(a1.AsString()).AsString();
        // Exact comparison; the first match wins: list [x, y, x] with text x gives 0, and no match
        // gives -1.
        for (int i = 0; i < list.Count(); ++i)
            if (list[i] == text) return TVariant(i);
        return TVariant(-1);
    }
    // Only reached for a name none of the branches took.
    if (handled) *handled = false;
    return TVariant::Null();
}

int frGetFontStyle(const gdi::TFont& font) {
    // Packs the flags as italic 1, bold 2, underline 4, strike-out 8: bold italic gives 3.
    return (font.Italic ? 1 : 0) | (font.Bold ? 2 : 0) | (font.Underline ? 4 : 0) |
           (font.StrikeOut ? 8 : 0);
}

void frSetFontStyle(gdi::TFont& font, int style) {
    // Inverse of frGetFontStyle; bits above 8 are ignored, so 19 (16 + 2 + 1) sets italic and bold
    // only.
    font.Italic = style & 1;
    font.Bold = style & 2;
    font.Underline = style & 4;
    font.StrikeOut = style & 8;
}

void TfrObject::WriteFontPart(gdi::TFont& font, FontPart part, const TVariant& value) {
    switch (part) {
    case FontPart::Name:
        font.Name = value.AsString();
        break;
    case FontPart::Size:
        font.Size = value.AsInteger();
        // Height is zeroed together with the new Size so the two cannot disagree.
        font.Height = 0;
        break;
    case FontPart::Style:
        frSetFontStyle(font, value.AsInteger());
        break;
    case FontPart::Color:
        font.Color = static_cast<gdi::TColor>(value.AsInteger());
        break;
    }
}

TVariant TfrObject::ReadFontPart(const gdi::TFont& font, FontPart part) {
    switch (part) {
    case FontPart::Name:
        return TVariant(font.Name);
    case FontPart::Size:
        return TVariant(font.Size);
    case FontPart::Style:
        return TVariant(frGetFontStyle(font));
    case FontPart::Color:
        return TVariant(static_cast<int32_t>(font.Color));
    }
    // Reached only for a value outside the enum's four named parts.
    return TVariant::Null();
}

namespace {

// Expects an upper-cased name; the index found is cast straight to FontPart, so this array's order
// must match the enum's.
bool FontPartOf(const std::string& upperName, int& part) {
    static const char* const kNames[] = {"FONT.NAME", "FONT.SIZE", "FONT.STYLE", "FONT.COLOR"};
    for (int i = 0; i < 4; ++i) {
        if (upperName == kNames[i]) {
            part = i;
            return true;
        }
    }
    return false;
}

} // namespace

bool TfrObject::WriteFontProperty(gdi::TFont& font, const std::string& upperName,
                                  const TVariant& value) {
    int part = 0;
    // Returns false with the font untouched when the name is not a font part, letting callers try
    // other properties.
    if (!FontPartOf(upperName, part)) return false;
    WriteFontPart(font, static_cast<FontPart>(part), value);
    return true;
}

TVariant TfrObject::ReadFontProperty(const gdi::TFont& font, const std::string& upperName) {
    int part = 0;
    if (!FontPartOf(upperName, part)) return TVariant::Null();
    return ReadFontPart(font, static_cast<FontPart>(part));
}

// Splits a script reference at its first dot; with no dot the current build object owns it.
// "Page2.Width" gives page 2 and "Width", "Memo1.Font.Name" gives Memo1 and "Font.Name", and
// "Font.Name" with no object named Font stays "Font.Name" on the current object.
std::pair<TfrObject*, std::string> ResolvePropertyOwner(const std::string& name) {
    TfrObject* object = frBuildState().CurrentObject;
    std::string property = name;
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos) {
        const std::string head = name.substr(0, dot);
        // The tail is capped at 255 characters.
        const std::string tail = name.substr(dot + 1, 255);
        const std::string upperHead = rtl::UpperCase(head);
        // A head like PAGE2X passes the digit test but fails TryStrToInt, leaving a null owner
        // rather than falling back to an object search; PAGES fails the digit test and is searched
        // as an object name.
        if (upperHead.size() > 4 && upperHead.compare(0, 4, "PAGE") == 0 &&
            std::isdigit(static_cast<unsigned char>(upperHead[4]))) {
            int number = 0;
            object = nullptr;
            if (rtl::TryStrToInt(upperHead.substr(4), number) && frReportLookups().FindPage)
                object = frReportLookups().FindPage(number);
            property = tail;
        } else {
            TfrObject* found =
                frReportLookups().FindObject ? frReportLookups().FindObject(head) : nullptr;
            // An object with the head's name takes precedence; the current object's own property
            // is used only when no such object exists.
            if (!found && object && object->FindProperty(head)) {
                // "Font.Name": a sub-property of the current object.
            } else {
                object = found;
                property = tail;
            }
        }
    }
    // Makes sure the owner's property list is built before the caller looks properties up on it.
    if (object) object->PropList();
    return {object, property};
}

#include "report/designer/field_drag.h"

#include "platform/text/cp936.h"

#include <QMimeData>

std::unique_ptr<QMimeData> frFieldDragData(const std::string& field) {
    auto data = std::make_unique<QMimeData>();
    data->setData(kFieldMimeType, text::Cp936ToQString(field).toUtf8());
    // Other programs get the field as plain text.
    data->setText(text::Cp936ToQString(field));
    return data;
}

std::optional<std::string> frDraggedField(const QMimeData& data) {
    if (!data.hasFormat(kFieldMimeType)) return std::nullopt;
    const QString field = QString::fromUtf8(data.data(kFieldMimeType)).trimmed();
    // A line break would split the text object's one field line.
    if (field.isEmpty() || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r')))
        return std::nullopt;
    return text::QStringToCp936(field);
}

#pragma once
// What a database field dragged onto the page canvas carries: the field as
// the DB-fields window names it (dataset."field"), under a MIME type of our
// own so that no other text dropped on the page is taken for a field.

#include <QString>
#include <memory>
#include <optional>
#include <string>

class QMimeData;

inline const QString kFieldMimeType = QStringLiteral("application/x-labelprint-db-field");

// The drag data of a field (CP936, without brackets).
std::unique_ptr<QMimeData> frFieldDragData(const std::string& field);
// The field a drag carries (CP936); nothing when it carries none.
std::optional<std::string> frDraggedField(const QMimeData& data);

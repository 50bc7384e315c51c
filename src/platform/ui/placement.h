#pragma once
// Fixed-layout forms place their controls by name at pixel positions, as
// their designs give them.

#include <QLabel>
#include <QString>
#include <QWidget>

namespace ui {

template <class W> W* Place(W* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(name);
    w->setGeometry(left, top, width, height);
    return w;
}

// Labels are auto-sized from their top-left corner.
inline QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& caption, int left,
                          int top) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->move(left, top);
    l->adjustSize();
    return l;
}

} // namespace ui

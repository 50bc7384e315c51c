#include "platform/ui/password_edit.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace ui {
namespace {

class StarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void MaskWithStars(QLineEdit& edit) {
    edit.setEchoMode(QLineEdit::Password);
    auto* style = new StarPasswordStyle;
    // Goes with the box; the box lets go of a style that is gone.
    style->setParent(&edit);
    edit.setStyle(style);
}

} // namespace ui

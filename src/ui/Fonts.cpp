/*
 * Maps the Japanese font names the windows ask for onto IPA families, and sets the
 * application-wide default font.
 */
#include "ui/Fonts.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

namespace tolvane {

void RegisterFontSubstitutions() {
    const QStringList gothic{QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック")};
    const QStringList proportional{QStringLiteral("IPAPGothic"), QStringLiteral("IPAPゴシック")};
    // When the named family is missing, Qt tries the substitutes in list order.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"), gothic);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), proportional);
}

void UseProgramFont() {
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSize(9);
    QApplication::setFont(font);
}

}  // namespace tolvane

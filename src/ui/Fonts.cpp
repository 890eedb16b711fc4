#include "ui/Fonts.h"

#include <QFont>
#include <QStringList>

namespace tolvane {

void RegisterFontSubstitutions() {
    const QStringList gothic{QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック")};
    const QStringList proportional{QStringLiteral("IPAPGothic"), QStringLiteral("IPAPゴシック")};
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"), gothic);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), proportional);
}

}  // namespace tolvane

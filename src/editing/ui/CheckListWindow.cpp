/*
 * Builds the modal Video-CD check list. The constructor judges the fields once through
 * RunCheckList, before any widget exists, and keeps the result. It then lays out a title for the
 * judged system, a caption and pass or fail label for each result row, and an OK button that
 * accepts. ShowCheckList creates the window on the stack for each click and runs it modally.
 */
#include "editing/ui/CheckListWindow.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Translations.h"
#include "ui/WindowPlacement.h"

namespace tolvane {

CheckListWindow::CheckListWindow(const FieldValues& fields, const MpegInfo& shown,
                                 std::string& pendingScript, Interaction& interaction,
                                 QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("CheckList");
    setWindowTitle(QStringLiteral("VCD CheckList"));
    setModal(true);

    // The judgement, and the mascot script sent through `interaction`, happen here, once per
    // window.
    result_ = RunCheckList(fields, CheckListFileValuesOf(shown), pendingScript, interaction);

    auto* layout = new QVBoxLayout(this);
    // With SetFixedSize the dialog takes the size its layout needs.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* title = new QLabel(TrQ(CheckListTitle(result_.system)), this);
    title->setObjectName("CheckListTitle");
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* grid = new QGridLayout;
    int gridRow = 0;
    for (std::size_t i = 0; i < result_.rows.size(); ++i) {
        const CheckRowResult& row = result_.rows[i];
        // A gap between the video rows and the audio rows.
        if (i == 7) grid->setRowMinimumHeight(gridRow++, 12);
        auto* caption = new QLabel(TrQ(row.caption), this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* verdict = new QLabel(this);
        verdict->setObjectName(QString::fromUtf8(row.name));
        verdict->setText(TrQ(row.passed ? kCheckPassed : kCheckFailed));
        // Every row gets the explanation from its result as its tooltip.
        verdict->setToolTip(TrQ(row.explanation));
        grid->addWidget(caption, gridRow, 0);
        grid->addWidget(verdict, gridRow, 1);
        ++gridRow;
    }
    layout->addLayout(grid);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("OButton");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    CentreOnOwnerWhenShown(this);
}

bool ShowCheckList(const QString& mpegFileName, const FieldValues& fields, const MpegInfo& shown,
                   std::string& pendingScript, Interaction& interaction, QWidget* owner) {
    // Without a file name, no window is built and no judgement runs.
    if (mpegFileName.isEmpty()) return false;
    CheckListWindow window(fields, shown, pendingScript, interaction, owner);
    // exec blocks until the dialog closes, and the window is destroyed when this function returns.
    window.exec();
    return true;
}

}  // namespace tolvane

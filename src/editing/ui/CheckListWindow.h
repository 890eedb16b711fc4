// The Video-CD check list window: its title names the system judged against (NTSC, or PAL for a
// 25 frames/s stream), then twelve rows with the judgement of the main window's fields, an
// explanation as the tooltip of each failed row. Each opening judges afresh.
#pragma once

#include <QDialog>
#include <string>

#include "editing/notices/CheckListReport.h"

class QLabel;
class QString;

namespace tolvane {

class Interaction;

class CheckListWindow : public QDialog {
    Q_OBJECT
  public:
    // Judges `fields` (the main window's fields as they stand) with the padding packs and pack
    // sizes of `shown` (the shown file's record); sends the mascot its script through
    // `interaction`, collecting it in `pendingScript`.
    CheckListWindow(const FieldValues& fields, const MpegInfo& shown, std::string& pendingScript,
                    Interaction& interaction, QWidget* parent);

    const CheckListResult& Result() const { return result_; }

  private:
    CheckListResult result_;
};

// The click of ViewCheckList: opens the check list modally, owned by `owner`, when a file name is
// present; otherwise nothing. True when the window was shown.
bool ShowCheckList(const QString& mpegFileName, const FieldValues& fields, const MpegInfo& shown,
                   std::string& pendingScript, Interaction& interaction, QWidget* owner);

}  // namespace tolvane

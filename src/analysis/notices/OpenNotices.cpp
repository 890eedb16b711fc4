/*
 * Turns the outcomes of opening and scanning a file into notices through an Interaction: always a
 * message box text where there is one, and a mascot script only when MascotAvailable says a mascot
 * is there. AnalyseFile and the three-argument ScanStream first run the plain analysis or scan,
 * then hand its result to the telling and return it unchanged. A failed frame count is told before
 * any notice of the result, so one file can give both notices.
 */
#include "analysis/notices/OpenNotices.h"

namespace tolvane {

void TellFrameCountFailed(Interaction& ui) {
    ui.ShowMessage(messages::kFrameCountFailed);
    if (ui.MascotAvailable())
        ui.SendScript(
            "\\h\\s[4]・・・・フレーム数が分からないよ。\\u\\s[10]\\w8ファイル腐ってるな。");
}

Notice NotMpegNotice() { return {scripts::kNotMpeg, messages::kBadMpegFile, /*beep=*/true}; }

std::string CommentScript(std::string_view shownComment) {
    std::string escaped;
    // A CR LF pair gives a single "\n", since CR becomes "\n" and LF is dropped: "a\r\nb" gives
    // "a\nb" in script form. A lone LF simply joins its lines, so "a\nb" gives "ab".
    for (const char c : shownComment) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '%':
                escaped += "\\%";
                break;
            case '\r':
                escaped += "\\n";
                break;
            case '\n':
                break;
            default:
                escaped += c;
        }
    }
    return "\\h\\s[0]んっ？・・・なにか、書いてある。\\n\\n" + escaped +
           "\\u\\s[10]\\w8\\w8微妙にビットレートが無駄になっとるんじゃ・・・。";
}

namespace {

void TellAnalysis(const FileAnalysis& analysis, Interaction& interaction) {
    if (analysis.frameCountFailed) TellFrameCountFailed(interaction);
    switch (analysis.result) {
        case OpenResult::Unreadable:
            interaction.ShowMessage(messages::kBadFileName);
            break;
        case OpenResult::NotMpeg:
            Tell(interaction, NotMpegNotice());
            break;
        // A DAT file gets no notice here.
        case OpenResult::DatFile:
            break;
        case OpenResult::Analysed:
            // The test reads the record's Comment, but the script reads shownComment. Without a
            // mascot a comment gets no notice at all, not even a message box.
            if (!analysis.info.Comment.empty() && interaction.MascotAvailable())
                interaction.SendScript(CommentScript(analysis.shownComment));
            break;
    }
}

}  // namespace

FileAnalysis AnalyseFile(const std::string& path, MediaCommands& media, Interaction& interaction,
                         const AnalyseOptions& options) {
    FileAnalysis analysis = AnalyseMpegFile(path, media, options);
    TellAnalysis(analysis, interaction);
    return analysis;
}

FileAnalysis AnalyseFile(TrackStream& track, const std::string& name, Interaction& interaction,
                         const AnalyseOptions& options) {
    FileAnalysis analysis = AnalyseTrack(track, name, options);
    TellAnalysis(analysis, interaction);
    return analysis;
}

ScanOutcome ScanStream(const std::string& path, MediaCommands& media, Interaction& interaction) {
    ScanOutcome outcome = ScanStream(path, media);
    if (outcome.frameCountFailed) TellFrameCountFailed(interaction);
    return outcome;
}

void ReportExportDone(bool written, Interaction& ui) {
    if (written)
        Tell(ui, {scripts::kReportWritten, messages::kReportWritten});
    else
        Tell(ui, {scripts::kReportFailed, messages::kReportFailed});
}

}  // namespace tolvane

// The bit-rate window (ビットレート解析): the bit rate per second over the stream's time with the
// average and the stated rate as lines, every picture's coded size coloured by its type, and the
// video buffer's fullness below it with the buffer size as a line and every underflow and
// overflow marked. The wheel zooms the time axis, a drag or the arrow keys scroll it (+ and -
// zoom, Home shows everything); hovering tells the picture under the pointer, a click opens the
// playback window at it. The graph is exported as PNG and the per-picture table as CSV.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "bitrate/CodedPictures.h"
#include "bitrate/VbvModel.h"

class QCustomPlot;
class QCPAxisRect;
class QLabel;
class QMouseEvent;
class QPushButton;

namespace tolvane {

class Interaction;

class BitrateWindow : public QWidget {
    Q_OBJECT
  public:
    explicit BitrateWindow(Interaction& interaction, QWidget* parent = nullptr);

    // Reads `path` (under the busy pointer) and shows it; a file that cannot be read is told
    // in a message box and false returned.
    bool Analyse(const std::string& path);
    // The same with the pictures read by `read` (a disc image's track read in place) and shown
    // under `name`.
    bool Analyse(const std::string& name, const std::function<PictureReadResult()>& read);
    // Shows an analysis made elsewhere.
    void Show(const std::string& path, CodedPictures stream, VbvResult vbv);

    // Opens the playback window at a frame (display order, from 0) of the shown file.
    std::function<void(const std::string& path, std::int32_t frame)> openPlaybackAt;

    // The picture nearest to time `seconds` (decode order); -1 without pictures.
    std::int32_t PictureAt(double seconds) const;
    // What the hover line says for picture `i`.
    QString Describe(std::int32_t i) const;
    // The exports, to a chosen file (no dialog): true when written.
    bool SavePng(const std::string& path);
    bool SaveCsv(const std::string& path);

    QCustomPlot* Plot() const { return plot_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildGraphs();
    void Hover(QMouseEvent* event);
    void Clicked(QMouseEvent* event);
    void ZoomBy(double factor);
    void ScrollBy(double fraction);
    void ShowAll();
    // The export's file name asked of the user (the stream's name with "_bitrate.EXT").
    std::optional<std::string> AskExportName(const char* title, const char* filter,
                                             const char* extension);
    void SavePngClick();
    void SaveCsvClick();

    Interaction& interaction_;
    std::string path_;
    CodedPictures stream_;
    VbvResult vbv_;
    QCustomPlot* plot_ = nullptr;
    QCPAxisRect* rateRect_ = nullptr;
    QCPAxisRect* vbvRect_ = nullptr;
    QLabel* hover_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* savePng_ = nullptr;
    QPushButton* saveCsv_ = nullptr;
};

}  // namespace tolvane

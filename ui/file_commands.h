// The window's file commands: a picture file dropped on the window or chosen with "Open Picture…"
// replaces the source picture; "Save Result As…" and "Save Error Picture As…" write the result view
// and the error picture as PNG or BMP files; "Save as JPEG…" writes the real JPEG of the zone N
// at a quality asked for. They come through the context menu and its shortcuts
// and through drag and drop, never through the window's controls or handlers.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QWidget;
class TForm1;
class WindowExtras;

// What a file dialog is asked.
struct FileQuestion {
  bool save = false;    // a name to write to; else an existing file to read
  QString caption;      // the dialog's title
  QString folder;       // where it starts
  QString proposed;     // the file name it proposes (saving)
  QStringList filters;  // "Name (*.a *.b)", the first one selected
};

// Asks for a file name; an empty answer means the question was cancelled.
using FileChooser = std::function<QString(QWidget* parent, const FileQuestion& question)>;

// The modal file dialog: what FileCommands and the tool windows that save files ask by default.
QString AskWithDialog(QWidget* parent, const FileQuestion& question);

// Runs a command, turning what it throws into the standard error box (a message that names a
// file starts with a capital). Returns whether it ran to its end.
bool RunReported(const std::function<void()>& command);

// Asks for the JPEG quality, 1 … 100; nothing means the question was cancelled.
using QualityChooser = std::function<std::optional<int>(QWidget* parent)>;

class FileCommands : public QObject {
  Q_OBJECT

 public:
  // Adds the entries "Open Picture…" (Ctrl+O), "Save Result As…" (Ctrl+S) and "Save Error Picture
  // As…" (Ctrl+Shift+S) to the window's context menu and makes the window accept dropped files.
  // Owned by the extras' form.
  explicit FileCommands(WindowExtras& extras);
  ~FileCommands() override;

  // The modal file dialog by default; the tests put an answer of their own here.
  void SetChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
  // The quality dialog (75 proposed) by default; the tests answer it themselves.
  void SetQualityChooser(QualityChooser chooser) { qualityChooser_ = std::move(chooser); }

  // Loads `path` into the source view and gives the result view a white picture again. A failure
  // shows the standard error box and leaves both views as they were. Returns whether it loaded.
  bool LoadPicture(const QString& path);
  // Writes the result view's picture, as PNG or BMP by `path`'s extension. A failure shows the
  // standard error box. Returns whether the file was written.
  bool SaveResult(const QString& path);
  // Writes the error picture of the last pass: 128 + 4 × (result − source) over the 400 × 400
  // area, the source's level being its red component (its luma, if the pass read the luma) and
  // 255 outside the picture, as zonal-cli --error (--channel luma) writes it.
  bool SaveErrorPicture(const QString& path);

  // Writes the JPEG file of the source's 400 × 400 area coded with the JPEG table at `quality`,
  // keeping the zone of the slider's N: the bytes `zonal-cli --coder jpeg --quality Q --zone N`
  // writes (with --channel luma while the passes read the luma), whole or not at all. Then tells
  // the file's size and bits per pixel (the message returned); a failure shows the standard error
  // box and returns nothing.
  std::optional<QString> SaveJpeg(const QString& path, int quality);

  // The picture last loaded (or asked for at start), absolute; and the folder a save dialog
  // starts in: where the last file was saved, else that picture's folder.
  QString PicturePath() const { return picturePath_; }
  QString SaveFolder() const;
  // A tool window saved a file at `path`: the next save dialog starts in its folder.
  void Saved(const QString& path);

  QAction* OpenAction() const { return open_; }
  QAction* SaveJpegAction() const { return saveJpeg_; }
  QAction* SaveResultAction() const { return saveResult_; }
  // Enabled only once a pass has run since the source picture was last loaded.
  QAction* SaveErrorAction() const { return saveError_; }

  // The filters of the open dialog and of the save dialogs.
  static QStringList OpenFilters();
  static QStringList SaveFilters();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Open();
  void SaveResultAs();
  void SaveErrorAs();
  void SaveJpegAs();
  void PassDone();
  QString Ask(bool save, const QString& caption, const QString& proposed);
  QString ProposedName(const QString& what) const;

  WindowExtras& extras_;
  TForm1& form_;
  FileChooser chooser_;
  QualityChooser qualityChooser_;
  QString picturePath_;    // the picture last loaded (or asked for at start), absolute
  QString saveFolder_;     // where the last file was saved; empty until then
  int passZone_ = 0;       // the slider's position at the last pass
  bool passLuma_ = false;  // whether the last pass read the luma
  QAction* open_;
  QAction* saveResult_;
  QAction* saveError_;
  QAction* saveJpeg_;
};

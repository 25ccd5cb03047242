/*
 * Opens pictures into the main window and saves what its views hold, from menu actions, shortcuts
 * and files dropped on the form. A command asks for a path through a replaceable chooser, then a
 * worker taking that path does the job inside Reported, which turns exceptions into an error box
 * and a false or empty return. Loading whitens the result and disables the error picture until a
 * pass finishes. PassDone then records the zone and the channel read, which later file names and
 * error pictures rely on. Successful saves move the folder that the next save starts in.
 */
#include "file_commands.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include <cerrno>
#include <new>
#include <optional>
#include <stdexcept>

#include "Unit1.h"
#include "coding/coders.h"
#include "filter/whole_pass.h"
#include "io/atomic_file.h"
#include "io/bmp_write.h"
#include "io/load.h"
#include "io/png_write.h"
#include "picture/color.h"
#include "picture/error.h"
#include "picture/picture.h"
#include "startup_picture.h"
#include "window_extras.h"

namespace {

// The core takes file names as bytes in the encoding QFile uses for the file system;
// QFile::decodeName is the way back, used for the startup picture's name.
std::string LocalName(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// The standard error box for a failed command. Messages that name a file start with a capital.
void Report(const std::exception& error) {
  QString text = QString::fromUtf8(error.what());
  // An empty message has no first character to replace, hence the test.
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  Application->ShowException(std::runtime_error(text.toStdString()));
}

// Runs a command, turning what it throws into the standard error box. Returns whether it ran to
// its end.
template <class Command>
bool Reported(Command command) {
  // std::bad_alloc derives from std::exception, so its handler has to come first; after the
  // general one it would never be reached. It is shown as the system's ENOMEM error. Anything
  // thrown that isn't a std::exception passes through to the caller.
  try {
    command();
    return true;
  } catch (const std::bad_alloc&) {
    Report(zonal::SystemError(ENOMEM));
  } catch (const std::exception& error) {
    Report(error);
  }
  return false;
}

// The local file a drop carries: the first of its addresses, when that is a local file.
std::optional<QString> DroppedFile(const QMimeData* data) {
  // Of several files dropped together the first alone counts; if that one isn't local the drop is
  // refused, even when a later one is.
  if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) return std::nullopt;
  const QUrl url = data->urls().front();
  if (!url.isLocalFile()) return std::nullopt;
  return url.toLocalFile();
}

// Writes `picture` to `path` as the name's extension says, whole or not at all.
void WritePictureFile(const QString& path, const zonal::Picture& picture) {
  const std::string name = LocalName(path);
  // An unknown extension gives an empty optional, which differs from both formats and so is
  // refused along with formats that can be read but not written here. The test comes before the
  // output file is made, so a bad name touches nothing on disk.
  const std::optional<zonal::PictureFormat> format = zonal::FormatFromExtension(name);
  if (format != zonal::PictureFormat::kPng && format != zonal::PictureFormat::kBmp) {
    throw std::runtime_error("Cannot save \"" + name + "\": name the file .png, .bmp or .dib");
  }
  zonal::OutputFile file(name);
  if (format == zonal::PictureFormat::kPng) {
    zonal::WritePng(file, picture);
  } else {
    zonal::Bmp24Writer writer(file, picture.width(), picture.height());
    // BMP stores its rows bottom up, so a picture 3 rows high is written as rows 2, 1, 0.
    for (int y = picture.height() - 1; y >= 0; --y) {
      writer.writeRow({picture.row(y), static_cast<std::size_t>(picture.width())});
    }
  }
  // Publishing comes last: an exception from a writer or from finish() leaves the function before
  // the file is put in place.
  file.finish();
  file.publish();
}

}  // namespace

QString AskWithDialog(QWidget* parent, const FileQuestion& question) {
  QFileDialog dialog(parent, question.caption, question.folder);
  dialog.setNameFilters(question.filters);
  if (question.save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(question.proposed);
    // A name typed without an extension gets the one of the type chosen.
    const bool jpeg = !question.filters.isEmpty() && question.filters.front().contains("*.jpg");
    // The first filter decides: the JPEG question has one filter naming *.jpg, so its suffix stays
    // jpg. The other saves start at png, and the suffix then follows the type picked in the
    // dialog.
    dialog.setDefaultSuffix(jpeg ? QStringLiteral("jpg") : QStringLiteral("png"));
    if (!jpeg)
      QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        dialog.setDefaultSuffix(f.contains(QStringLiteral("*.bmp")) ? QStringLiteral("bmp")
                                                                    : QStringLiteral("png"));
      });
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  // A cancelled dialog gives an empty string, which callers take as "do nothing".
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

// A plain function over the template, which is local to this file, so that code elsewhere can
// report its failures the same way.
bool RunReported(const std::function<void()>& command) {
  return Reported(command);
}

FileCommands::FileCommands(WindowExtras& extras)
    : QObject(&extras.Form()),
      extras_(extras),
      form_(extras.Form()),
      chooser_(AskWithDialog),
      qualityChooser_([](QWidget* parent) -> std::optional<int> {
        // The dialog returns a number even when cancelled, so `ok` is what tells a cancel from a
        // chosen quality.
        bool ok = false;
        const int quality = QInputDialog::getInt(parent, tr("Save as JPEG"), tr("Quality (1–100):"),
                                                 zonal::kDefaultQuality, zonal::kMinQuality,
                                                 zonal::kMaxQuality, 1, &ok);
        if (!ok) return std::nullopt;
        return quality;
      }),
      picturePath_(QFileInfo(QFile::decodeName(StartupPictureName().c_str())).absoluteFilePath()) {
  open_ = extras_.AddAction(tr("Open Picture…"), QKeySequence(Qt::CTRL | Qt::Key_O),
                            [this] { Open(); });
  saveResult_ = extras_.AddAction(tr("Save Result As…"), QKeySequence(Qt::CTRL | Qt::Key_S),
                                  [this] { SaveResultAs(); });
  saveError_ =
      extras_.AddAction(tr("Save Error Picture As…"),
                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { SaveErrorAs(); });
  // There is no error to save until a pass has run; PassDone enables this and LoadPicture disables
  // it again.
  saveError_->setEnabled(false);
  saveJpeg_ = extras_.AddAction(tr("Save as JPEG…"), QKeySequence(Qt::CTRL | Qt::Key_J),
                                [this] { SaveJpegAs(); });
  // Connected after the button's own handler, so this runs once the pass is done.
  connect(form_.Button1, &QPushButton::clicked, this, &FileCommands::PassDone);
  form_.setAcceptDrops(true);
  // The form's drag and drop events are handled in eventFilter below.
  form_.installEventFilter(this);
}

FileCommands::~FileCommands() {
  form_.removeEventFilter(this);
}

QStringList FileCommands::OpenFilters() {
  // Both cases spelt out: some platforms' dialogs match patterns case-sensitively.
  return {tr("Pictures (*.bmp *.dib *.png *.jpg *.jpeg *.jpe *.jfif "
             "*.BMP *.DIB *.PNG *.JPG *.JPEG *.JPE *.JFIF)"),
          tr("All files (*)")};
}

QStringList FileCommands::SaveFilters() {
  return {tr("PNG picture (*.png)"), tr("BMP picture (*.bmp *.dib)")};
}

bool FileCommands::LoadPicture(const QString& path) {
  // The file is read in full before either view is touched, so one that can't be read leaves the
  // window as it was.
  std::optional<zonal::Picture> picture;
  if (!Reported([&] { picture.emplace(zonal::LoadPicture(LocalName(path))); })) return false;
  const bool changed = Reported([&] {
    zonal::PictureView& result = form_.Image2->View();
    // Made before the source view changes, so that running out of memory here leaves both views
    // still matching each other.
    zonal::Picture white(result.width(), result.height(), zonal::kWhite);
    form_.Image1->View().setPicture(std::move(*picture));
    result.setPicture(std::move(white));
  });
  if (!changed) return false;
  picturePath_ = QFileInfo(path).absoluteFilePath();
  saveError_->setEnabled(false);
  // Told last, when the views, the path and the action's state already belong to the new picture.
  extras_.NotifySourceChanged();
  return true;
}

bool FileCommands::SaveResult(const QString& path) {
  return Reported([&] {
    const zonal::Picture* result = form_.Image2->View().picture();
    if (result == nullptr) throw std::runtime_error("Nothing to save: the result view is blank");
    WritePictureFile(path, *result);
    // Reached only when the write succeeded; a failed save leaves the folder alone.
    saveFolder_ = QFileInfo(path).absolutePath();
  });
}

bool FileCommands::SaveErrorPicture(const QString& path) {
  return Reported([&] {
    const zonal::PictureView& sourceView = form_.Image1->View();
    const zonal::Picture* result = form_.Image2->View().picture();
    if (result == nullptr) throw std::runtime_error("Nothing to save: the result view is blank");
    const zonal::Picture* source = sourceView.picture();
    // Against what the last pass read: the luma, if it read the luma (zonal-cli --channel luma).
    std::optional<zonal::Picture> luma;
    // The flag is the one noted at the last pass, not the present setting, which may have changed
    // since. emplace returns the picture held in `luma`, declared outside the loops so that the
    // pointer stays valid through them.
    if (passLuma_ && source != nullptr) source = &luma.emplace(AreaLuma(*source));
    zonal::Picture error(result->width(), result->height());
    for (int y = 0; y < result->height(); ++y) {
      for (int x = 0; x < result->width(); ++x) {
        // The pass reads the red component, and white where the picture doesn't reach.
        const zonal::TColor sourceColour = source ? source->pixel(x, y) : zonal::kInvalidColor;
        const std::uint8_t sourceLevel =
            sourceColour == zonal::kInvalidColor ? 255 : zonal::RedOf(sourceColour);
        error.setPixel(
            x, y, zonal::Grey(zonal::ErrorLevel(zonal::RedOf(result->pixel(x, y)), sourceLevel)));
      }
    }
    WritePictureFile(path, error);
    saveFolder_ = QFileInfo(path).absolutePath();
  });
}

std::optional<QString> FileCommands::SaveJpeg(const QString& path, int quality) {
  QString told;
  const bool saved = Reported([&] {
    static const zonal::Picture kNoPicture;  // reads as white everywhere, as the pass reads it
    const zonal::Picture* source = extras_.PassSource();  // the luma while the passes read it
    const int n = form_.TrackBar1->Position();
    // The file is opened first, so that a folder that can't be written shows at once.
    zonal::OutputFile file(LocalName(path));
    const zonal::CodingAnalysis analysis(
        zonal::ReadArea(source != nullptr ? *source : kNoPicture, false));
    const zonal::CodedArea coded =
        analysis.Code({zonal::Coder::kJpeg, quality, zonal::ZoneMask(n), false});
    file.write(coded.file);
    file.finish();
    file.publish();
    saveFolder_ = QFileInfo(path).absolutePath();
    // The rate counts the coder's bits over the area's pixels: 80000 bits over 160000 pixels give
    // 0.5, shown as 0.500.
    const double bitsPerPixel = double(coded.bits) / double(analysis.area().pixels());
    told = tr("%1: %2 bytes, %3 bits per pixel (zone N = %4, quality %5%6)")
               .arg(QFileInfo(path).fileName())
               .arg(coded.file.size())
               .arg(bitsPerPixel, 0, 'f', 3)
               .arg(n)
               .arg(quality)
               .arg(extras_.Luma() ? tr(", luma") : QString());
  });
  // Empty means that it failed and the error box has already been shown, so the caller adds
  // nothing.
  if (!saved) return std::nullopt;
  return told;
}

void FileCommands::SaveJpegAs() {
  const std::optional<int> quality = qualityChooser_(&form_);
  if (!quality) return;
  QString base = QFileInfo(picturePath_).completeBaseName();
  // A name such as ".png" has nothing before its last dot and would leave the proposal starting
  // with a hyphen.
  if (base.isEmpty()) base = QStringLiteral("picture");
  // "demo-3-q75.jpg": the picture, the zone and the quality.
  const QString proposed =
      QStringLiteral("%1-%2-q%3.jpg").arg(base).arg(form_.TrackBar1->Position()).arg(*quality);
  FileQuestion question;
  question.save = true;
  question.caption = tr("Save as JPEG");
  question.folder = saveFolder_.isEmpty() ? QFileInfo(picturePath_).absolutePath() : saveFolder_;
  question.proposed = proposed;
  question.filters = {tr("JPEG pictures (*.jpg *.jpeg)")};
  const QString path = chooser_(&form_, question);
  if (path.isEmpty()) return;
  if (const std::optional<QString> told = SaveJpeg(path, *quality)) {
    // Told without holding anything up: the box closes itself when dismissed.
    auto* box = new QMessageBox(QMessageBox::Information, tr("Save as JPEG"), *told,
                                QMessageBox::Ok, &form_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  }
}

QString FileCommands::SaveFolder() const {
  return saveFolder_.isEmpty() ? QFileInfo(picturePath_).absolutePath() : saveFolder_;
}

void FileCommands::Saved(const QString& path) {
  saveFolder_ = QFileInfo(path).absolutePath();
}

void FileCommands::PassDone() {
  // Kept because the slider can move after the pass, while the result still belongs to this zone.
  passZone_ = form_.TrackBar1->Position();
  passLuma_ = extras_.Luma();
  saveError_->setEnabled(true);
}

QString FileCommands::Ask(bool save, const QString& caption, const QString& proposed) {
  FileQuestion question;
  question.save = save;
  question.caption = caption;
  const QString pictureFolder = QFileInfo(picturePath_).absolutePath();
  // Opening starts beside the current picture; saving starts where the last save went, or beside
  // the picture before any save.
  question.folder = save && !saveFolder_.isEmpty() ? saveFolder_ : pictureFolder;
  question.proposed = proposed;
  question.filters = save ? SaveFilters() : OpenFilters();
  return chooser_(&form_, question);
}

QString FileCommands::ProposedName(const QString& what) const {
  QString base = QFileInfo(picturePath_).completeBaseName();
  if (base.isEmpty()) base = QStringLiteral("picture");
  // "demo-3.png" after a pass at N = 3; "demo-result.png" for the white view before any pass.
  const QString zone =
      saveError_->isEnabled() ? QString::number(passZone_) : QStringLiteral("result");
  return base + u'-' + zone + what + QStringLiteral(".png");
}

void FileCommands::Open() {
  const QString path = Ask(false, tr("Open Picture"), {});
  if (!path.isEmpty()) LoadPicture(path);
}

void FileCommands::SaveResultAs() {
  const QString path = Ask(true, tr("Save Result As"), ProposedName({}));
  if (!path.isEmpty()) SaveResult(path);
}

void FileCommands::SaveErrorAs() {
  if (!saveError_->isEnabled()) return;
  const QString path =
      Ask(true, tr("Save Error Picture As"), ProposedName(QStringLiteral("-error")));
  if (!path.isEmpty()) SaveErrorPicture(path);
}

// Returning true ends the event here, so the form's own handlers don't see these drags and drops;
// other events go on as usual.
bool FileCommands::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &form_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (DroppedFile(drag->mimeData())) {
        // Forced to a copy, so that a program offering a move doesn't take its file as handed over
        // and remove it.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      // Copied out now, because the mime data belongs to the drop and can't be relied on when the
      // queued load runs.
      const std::optional<QString> path = DroppedFile(drop->mimeData());
      if (!path) {
        drop->ignore();
        return true;
      }
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // Loaded once the drop is over: an error box must not hold up the program the file came from.
      QMetaObject::invokeMethod(
          this, [this, file = *path] { LoadPicture(file); }, Qt::QueuedConnection);
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

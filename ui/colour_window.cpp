/*
 * Codes an area of the main window's picture as a colour JPEG and shows the outcome beside the
 * original. Recompute reads the area into analysis_ and drops what was derived from the picture
 * before it; Update then codes and measures the area with settings_ and refreshes the pictures,
 * planes, figures and chart. Each setter brings its control into line with signals blocked, stores
 * a changed value and calls Update, so a click and a call from code take one path. Recompute and
 * Update do their throwing work on locals inside RunReported, so analysis_, coded_ and row_ are
 * replaced only once it succeeds.
 */
#include "colour_window.h"

#include <QAction>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "Unit1.h"
#include "coding/coders.h"
#include "colour/plane_view.h"
#include "compare/sweeps.h"
#include "compare/zoomed_picture.h"
#include "io/atomic_file.h"
#include "startup_picture.h"
#include "tool_placement.h"
#include "tool_window.h"

namespace {

// The room (the screen's, less a frame) from which the window puts its chart under the pictures
// rather than beside them.
constexpr int kTallRoom = 960;

// Interleaves the area's three separate channels into RGB triples. The source index counts samples
// without padding, so in an area 400 wide the sample at x = 3, y = 2 is number 803 of each
// channel. The target goes through scanLine because QImage pads its rows to a multiple of four
// bytes: a row 5 pixels wide holds 15 bytes of colour but takes 16.
QImage ColourImage(const zonal::RgbArea& area) {
  QImage image(area.width, area.height, QImage::Format_RGB888);
  for (int y = 0; y < area.height; ++y) {
    uchar* line = image.scanLine(y);
    const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(area.width);
    for (int x = 0; x < area.width; ++x) {
      for (std::size_t c = 0; c < 3; ++c) {
        line[3 * x + static_cast<int>(c)] = area.channels[c][start + static_cast<std::size_t>(x)];
      }
    }
  }
  return image;
}

// PSNR is infinite when the two pictures are equal (an MSE of 0), which shows as the sign alone,
// without a unit; 38.456 shows as "38.46 dB".
QString Psnr(double psnr) {
  return std::isinf(psnr) ? QStringLiteral("∞") : QString::number(psnr, 'f', 2) + " dB";
}

QString CoderLabel(zonal::Coder coder) {
  return QString::fromUtf8(zonal::CoderName(coder));
}

// The coder's row in coderBox_ and its slot in curves_, so it has to agree with the order of
// kColourCoders, from which the box is filled. Any coder but libjpeg counts as 0.
std::size_t CoderIndex(zonal::Coder coder) {
  return coder == zonal::Coder::kLibjpeg ? 1 : 0;
}

}  // namespace

// Makes the controls and views, lays them out, gives them their first values and only then
// connects them, so that filling the boxes calls no setter. Recompute comes after all that,
// because it writes to nearly every widget made here.
ColourWindow::ColourWindow(TForm1& form)
    : QWidget(&form, Qt::Window),
      form_(form),
      chooser_(AskWithDialog),
      coderBox_(new QComboBox(this)),
      qualityBox_(new QSpinBox(this)),
      qualitySlider_(new QSlider(Qt::Horizontal, this)),
      samplingBox_(new QComboBox(this)),
      saveButton_(new QPushButton(QStringLiteral("Save as &JPEG…"), this)),
      source_(new ZoomedPicture(this)),
      result_(new ZoomedPicture(this)),
      resultCaption_(new QLabel(this)),
      planes_(new PlaneView(this)),
      figures_(new QLabel(this)),
      note_(new QLabel(this)),
      chart_(*this) {
  setWindowTitle(QStringLiteral("Colour"));

  // The choices, in a row across the top, each with its Alt key.
  for (const zonal::Coder coder : zonal::kColourCoders) coderBox_->addItem(CoderLabel(coder));
  // The tool tips go by row number, not by coder: they hold only while kColourCoders lists jpeg
  // first and libjpeg second.
  coderBox_->setItemData(0, QStringLiteral("The exact DCT and JPEG's tables, as jpeg codes grey"),
                         Qt::ToolTipRole);
  coderBox_->setItemData(1, QStringLiteral("libjpeg-turbo's own compressor, as any program saves"),
                         Qt::ToolTipRole);
  // The box and the slider take the same range, which is also the one SetQuality clamps to, so
  // that one value can always be set on both.
  qualityBox_->setRange(zonal::kMinQuality, zonal::kMaxQuality);
  qualitySlider_->setRange(zonal::kMinQuality, zonal::kMaxQuality);
  qualitySlider_->setPageStep(10);
  for (const zonal::Subsampling s : zonal::kSubsamplings) {
    samplingBox_->addItem(colour::SamplingLabel(s));
  }
  auto* coderLabel = new QLabel(QStringLiteral("Co&der:"), this);
  // Alt+D reaches the box through its buddy: the label carries the mnemonic, and Qt hands the
  // focus on to the widget named here.
  coderLabel->setBuddy(coderBox_);
  auto* qualityLabel = new QLabel(QStringLiteral("&Quality:"), this);
  qualityLabel->setBuddy(qualityBox_);
  auto* samplingLabel = new QLabel(QStringLiteral("&Subsampling:"), this);
  samplingLabel->setBuddy(samplingBox_);
  auto* controls = new QHBoxLayout;
  controls->addWidget(coderLabel);
  controls->addWidget(coderBox_);
  controls->addSpacing(12);
  controls->addWidget(qualityLabel);
  controls->addWidget(qualityBox_);
  // The slider alone stretches, so it takes the spare width of the row.
  controls->addWidget(qualitySlider_, 1);
  controls->addSpacing(12);
  controls->addWidget(samplingLabel);
  controls->addWidget(samplingBox_);
  controls->addSpacing(12);
  controls->addWidget(saveButton_);

  // The two pictures in colour, each under its caption; the planes, under their caption; the
  // figures and the note; and the chart.
  auto* pictures = new QGridLayout;
  auto* sourceCaption = new QLabel(QStringLiteral("The 400 × 400 area"), this);
  pictures->addWidget(sourceCaption, 0, 0);
  pictures->addWidget(resultCaption_, 0, 1);
  pictures->addWidget(source_, 1, 0);
  pictures->addWidget(result_, 1, 1);
  // The caption's text changes with every choice. Ignoring its width hint keeps a longer text from
  // widening the column and with it the picture's place.
  resultCaption_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* planes = new QVBoxLayout;
  planes->addWidget(new QLabel(QStringLiteral("The planes the file codes, as rebuilt"), this));
  planes->addWidget(planes_, 1);
  auto* figures = new QVBoxLayout;
  figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  figures_->setWordWrap(true);
  figures->addWidget(figures_);
  note_->setWordWrap(true);
  note_->setVisible(false);
  figures->addWidget(note_);
  figures->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  // Decided once, when the window is made: a later change of screen doesn't rearrange it. Each
  // widget goes into just one of the two arrangements.
  if (ToolWindowRoom(form_).height() >= kTallRoom) {
    // A tall screen: everything in the width of the pictures, the chart at the bottom, so that
    // on a wide one the window fits beside the main window.
    figures_->setMinimumWidth(240);
    auto* middle = new QHBoxLayout;
    middle->addLayout(planes, 1);
    middle->addLayout(figures);
    layout->addLayout(pictures);
    layout->addLayout(middle);
    // The chart has the only stretch in this column, so added height goes to it and not to the
    // pictures.
    layout->addWidget(&chart_.View(), 1);
  } else {
    // A short one: the planes under the pictures, the chart and the figures beside them.
    auto* left = new QVBoxLayout;
    left->addLayout(pictures);
    left->addLayout(planes, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(&chart_.View(), 1);
    right->addLayout(figures);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);
  }

  // Ctrl+C and Ctrl+J work anywhere in this window; both are in the chart's context menu too.
  auto* copy = new QAction(QStringLiteral("Copy Figures"), this);
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  copy->setShortcutContext(Qt::WindowShortcut);
  connect(copy, &QAction::triggered, this, &ColourWindow::CopyText);
  auto* save = new QAction(QStringLiteral("Save as JPEG…"), this);
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  save->setShortcutContext(Qt::WindowShortcut);
  connect(save, &QAction::triggered, this, &ColourWindow::SaveJpegAs);
  // A shortcut works only once its action belongs to a widget. Adding both to the window makes the
  // keys work throughout it; adding them to the chart's view as well fills the context menu, which
  // ActionsContextMenu builds from the view's own actions.
  addAction(copy);
  addAction(save);
  chart_.View().addAction(copy);
  chart_.View().addAction(save);
  chart_.View().setContextMenuPolicy(Qt::ActionsContextMenu);
  saveButton_->setToolTip(QStringLiteral("Writes the JPEG file shown (Ctrl+J)"));
  connect(saveButton_, &QPushButton::clicked, this, &ColourWindow::SaveJpegAs);

  {
    const QSignalBlocker quietBox(qualityBox_);
    const QSignalBlocker quietSlider(qualitySlider_);
    qualityBox_->setValue(settings_.quality);
    qualitySlider_->setValue(settings_.quality);
  }
  // The position in kSubsamplings is the row in the box, as the box was filled in that order. The
  // coder's box needs no such step: QComboBox makes the first item added the current one.
  samplingBox_->setCurrentIndex(static_cast<int>(
      std::find(zonal::kSubsamplings.begin(), zonal::kSubsamplings.end(), settings_.subsampling) -
      zonal::kSubsamplings.begin()));
  // Qt reports -1 when a box has no current item, which is passed over. The remainder keeps the
  // index within the table's two coders.
  connect(coderBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) SetCoder(zonal::kColourCoders[static_cast<std::size_t>(index) % 2]);
  });
  // Both quality controls lead to the same setter, which then sets the other one.
  connect(qualityBox_, &QSpinBox::valueChanged, this, &ColourWindow::SetQuality);
  connect(qualitySlider_, &QSlider::valueChanged, this, &ColourWindow::SetQuality);
  connect(samplingBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) SetSubsampling(zonal::kSubsamplings[static_cast<std::size_t>(index) % 3]);
  });

  Recompute();
  qualityBox_->setFocus();
  resize(sizeHint());  // what its layout asks for; the menu entry bounds it by the screen
}

ColourWindow::~ColourWindow() = default;

// Starts afresh from the main window's picture with the choices kept. It also gives the window its
// first contents, at the end of the constructor.
void ColourWindow::Recompute() {
  // The picture as loaded, in colour: white where it doesn't reach, and all white when the view
  // holds none.
  static const zonal::Picture kNoPicture;
  const zonal::Picture* picture = static_cast<const TImage&>(*form_.Image1).View().picture();
  // A failure (out of memory) shows the error box and leaves the window as it was.
  std::optional<zonal::ColourAnalysis> analysis;
  if (!RunReported([&] {
        analysis.emplace(zonal::ReadColourArea(picture != nullptr ? *picture : kNoPicture, false));
      })) {
    return;
  }
  // From here on the old picture's results are invalid. Its curves and table are dropped so that
  // they are made again on demand, and shownCurves_ is emptied so that ShowCurves fills the chart
  // even though the coder is the same.
  analysis_ = std::move(analysis);
  curves_ = {};
  shownCurves_.reset();
  rdText_.reset();
  source_->SetPicture(ColourImage(analysis_->area()));
  note_->setText(
      analysis_->grey()
          ? QStringLiteral("This picture has no colour: its red, green and blue are equal "
                           "everywhere, so Cb and Cr are 128 throughout and only Y carries the "
                           "picture. It is coded all the same, as three grey planes.")
          : QString());
  note_->setVisible(analysis_->grey());
  Update();
}

// Any coder but libjpeg is taken as jpeg, so settings_ holds one of the two that the box offers.
void ColourWindow::SetCoder(zonal::Coder coder) {
  if (coder != zonal::Coder::kLibjpeg) coder = zonal::Coder::kJpeg;
  {
    // Without the blocker, setting the box from code would emit currentIndexChanged and call this
    // setter again from within itself.
    const QSignalBlocker quiet(coderBox_);
    coderBox_->setCurrentIndex(static_cast<int>(CoderIndex(coder)));
  }
  if (coder == settings_.coder) return;
  settings_.coder = coder;
  Update();
}

// Values outside the range are clamped, not refused. When the slider goes from 75 to 80, this sets
// the box to 80 silently, finds that settings_ still holds 75, stores 80 and codes once.
void ColourWindow::SetQuality(int quality) {
  quality = std::clamp(quality, zonal::kMinQuality, zonal::kMaxQuality);
  {
    const QSignalBlocker quietBox(qualityBox_);
    const QSignalBlocker quietSlider(qualitySlider_);
    qualityBox_->setValue(quality);
    qualitySlider_->setValue(quality);
  }
  // The controls are set before this test, so they show the clamped value even when nothing has to
  // be coded.
  if (quality == settings_.quality) return;
  settings_.quality = quality;
  Update();
}

void ColourWindow::SetSubsampling(zonal::Subsampling subsampling) {
  {
    const QSignalBlocker quiet(samplingBox_);
    samplingBox_->setCurrentIndex(static_cast<int>(
        std::find(zonal::kSubsamplings.begin(), zonal::kSubsamplings.end(), subsampling) -
        zonal::kSubsamplings.begin()));
  }
  // Choosing the sampling already in use ends here, without coding the area again.
  if (subsampling == settings_.subsampling) return;
  settings_.subsampling = subsampling;
  Update();
}

void ColourWindow::Update() {
  // What the core throws (libjpeg-turbo's failure, or memory) shows the error box; the window
  // then shows what it showed before.
  if (!analysis_) return;
  zonal::ColourCoded coded;
  zonal::ColourRow row;
  if (!RunReported([&] {
        coded = analysis_->Code(settings_);
        row = analysis_->Measure(coded);
        // Kept inside the guarded call because it can throw too. It is slow only the first time a
        // coder is used with a picture; after that it returns at once.
        MakeCurves();
      })) {
    return;
  }
  // Nothing shown has been touched up to here. The file in coded_ is the one SaveJpeg writes, so
  // saving doesn't code again.
  coded_ = std::move(coded);
  row_ = row;
  result_->SetPicture(ColourImage(coded_.rebuilt));
  resultCaption_->setText(QStringLiteral("%1 at Q = %2, %3, as rebuilt")
                              .arg(CoderLabel(settings_.coder))
                              .arg(settings_.quality)
                              .arg(colour::SamplingLabel(settings_.subsampling)));
  planes_->SetPlanes(coded_.planes);
  figures_->setText(FiguresText());
  ShowCurves();
  chart_.Mark(row_);
}

// Fills the chosen coder's slot in curves_, one curve for each sampling, unless it is filled
// already. The curves are gathered in a local and moved in at the end, so a throw halfway leaves
// the slot empty and the next Update tries again.
void ColourWindow::MakeCurves() {
  auto& curves = curves_[CoderIndex(settings_.coder)];
  if (curves) return;
  // Made after the early return, so that the cursor changes only when there are curves to work
  // out.
  const compare::BusyCursor busy;
  std::array<std::vector<zonal::ColourRow>, 3> made;
  for (std::size_t i = 0; i < zonal::kSubsamplings.size(); ++i) {
    // The chart draws PSNR alone: the curves need no SSIM.
    made[i] = analysis_->Curve(settings_.coder, zonal::kSubsamplings[i], false, false);
  }
  curves = std::move(made);
}

void ColourWindow::ShowCurves() {
  const auto& curves = curves_[CoderIndex(settings_.coder)];
  // An empty shownCurves_ differs from every coder, so the chart is filled the first time and
  // after each new picture. Otherwise a change of quality or sampling leaves the curves alone, and
  // only the mark is set again.
  if (curves && shownCurves_ != settings_.coder) {
    chart_.SetCurves(*curves);
    shownCurves_ = settings_.coder;
  }
}

const QImage& ColourWindow::SourcePicture() const {
  return source_->Picture();
}

const QImage& ColourWindow::ResultPicture() const {
  return result_->Picture();
}

// Words the measured row, not the controls. A row without an SSIM shows "-" in its place.
QString ColourWindow::FiguresText() const {
  const QString ssim = row_.ssim ? QString::number(*row_.ssim, 'f', 4) : QStringLiteral("-");
  // Each arg fills the lowest marker left, so the order of the calls is the order of the numbers.
  // The last call fills %7, %8 and %9 together.
  return QStringLiteral(
             "%1, Q = %2, %3: %4 bytes, %5 bits per pixel\n"
             "MSE %6 over red, green and blue, PSNR %7, SSIM %8\n"
             "PSNR of Y alone: %9")
      .arg(CoderLabel(row_.coder))
      .arg(row_.quality)
      .arg(colour::SamplingLabel(row_.subsampling))
      .arg(row_.bytes)
      .arg(row_.bitsPerPixel, 0, 'f', 4)
      .arg(row_.mse, 0, 'f', 4)
      .arg(Psnr(row_.psnr), ssim, Psnr(row_.psnrY));
}

QString ColourWindow::Note() const {
  return note_->text();
}

// Works the whole table out on the first request and keeps it for the picture. If that fails,
// rdText_ stays empty: the caller gets an empty string and the next request tries again.
QString ColourWindow::RdText() {
  if (!rdText_ && analysis_) {
    const compare::BusyCursor busy;
    RunReported([&] {
      rdText_ = QString::fromStdString(zonal::ColourTableText(analysis_->RdTable(false)));
    });
  }
  return rdText_.value_or(QString());
}

void ColourWindow::CopyText() {
  const QString text = RdText();
  // An empty text means that there is no table, and the clipboard then keeps what it had.
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

// Takes the picture's name from the main window's FileCommands, or from the startup picture when
// the form has none. Only the last suffix is dropped: "scan.old.png" gives "scan.old". A name with
// nothing before its suffix gives "picture".
QString ColourWindow::ProposedName() const {
  const FileCommands* commands = form_.findChild<FileCommands*>();
  const QString path = commands != nullptr ? commands->PicturePath()
                                           : QFile::decodeName(StartupPictureName().c_str());
  QString base = QFileInfo(path).completeBaseName();
  if (base.isEmpty()) base = QStringLiteral("picture");
  return QStringLiteral("%1-%2-q%3-%4.jpg")
      .arg(base, CoderLabel(settings_.coder))
      .arg(settings_.quality)
      .arg(QString::fromUtf8(zonal::SubsamplingName(settings_.subsampling)));
}

// Everything from the check to the message runs in one guarded call, so a throw at any step skips
// the rest, and the caller gets nothing back.
std::optional<QString> ColourWindow::SaveJpeg(const QString& path) {
  QString told;
  const bool saved = RunReported([&] {
    // The file is empty until an Update has succeeded. Throwing here sends this case down the same
    // path as a failed write.
    if (coded_.file.empty()) throw std::runtime_error("Nothing to save: the picture was not coded");
    zonal::OutputFile file(QFile::encodeName(path).toStdString());
    file.write(coded_.file);
    file.finish();
    file.publish();
    // Told only after publish() has returned, so a failed save is never announced to the main
    // window.
    if (FileCommands* commands = form_.findChild<FileCommands*>()) commands->Saved(path);
    told = QStringLiteral("%1: %2 bytes, %3 bits per pixel (%4, quality %5, %6)")
               .arg(QFileInfo(path).fileName())
               .arg(coded_.file.size())
               .arg(row_.bitsPerPixel, 0, 'f', 3)
               .arg(CoderLabel(settings_.coder))
               .arg(settings_.quality)
               .arg(colour::SamplingLabel(settings_.subsampling));
  });
  if (!saved) return std::nullopt;
  return told;
}

void ColourWindow::SaveJpegAs() {
  const FileCommands* commands = form_.findChild<FileCommands*>();
  FileQuestion question;
  question.save = true;
  question.caption = QStringLiteral("Save as JPEG");
  question.folder = commands != nullptr
                        ? commands->SaveFolder()
                        : QFileInfo(QFile::decodeName(StartupPictureName().c_str())).absolutePath();
  question.proposed = ProposedName();
  question.filters = {QStringLiteral("JPEG pictures (*.jpg *.jpeg)")};
  const QString path = chooser_(this, question);
  // An empty path is the chooser's way of saying that no file was picked, so nothing is written or
  // shown.
  if (path.isEmpty()) return;
  if (const std::optional<QString> told = SaveJpeg(path)) {
    // Told without holding anything up: the box closes itself when dismissed.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Save as JPEG"), *told,
                                QMessageBox::Ok, this);
    // open() returns at once and nothing here keeps the pointer. Without this attribute each
    // dismissed box would stay in memory until the window itself is destroyed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  }
}

void InstallColourWindow(WindowExtras& extras) {
  InstallToolWindow<ColourWindow>(extras, QStringLiteral("Colour…"),
                                  QKeySequence(Qt::CTRL | Qt::Key_K), false);
}

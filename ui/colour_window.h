// The "Colour" window: colour as JPEG codes it, over the source picture's 400 × 400 area. The area
// in colour beside what the chosen coder (jpeg, or libjpeg-turbo's own) makes of it at a quality Q
// and a chroma sampling (4:4:4, 4:2:2, 4:2:0); the three planes the file codes, Y, Cb and Cr, at
// their coded size; the figures and the file's size; and PSNR against bits per pixel at every Q,
// a curve for each sampling. Ctrl+C copies what zonal-cli --rd --colour prints for the picture,
// Ctrl+J ("Save as JPEG…") writes the file zonal-cli --colour writes. Opened from the main
// window's context menu ("Colour…", Ctrl+K); modeless, one per main window.
//
// It reads the picture's red, green and blue as loaded, whether the passes read the luma or not.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "colour/colour_chart.h"
#include "colour/colour_coders.h"
#include "file_commands.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class PlaneView;
class TForm1;
class WindowExtras;
class ZoomedPicture;

class ColourWindow : public QWidget {
  Q_OBJECT

 public:
  // A top-level window owned by `form`, showing its source view's picture: jpeg at Q = 75, 4:2:0.
  explicit ColourWindow(TForm1& form);
  ~ColourWindow() override;

  // Works everything out again from the source view's picture.
  void Recompute();

  // The choices, as the learner makes them in the window.
  zonal::Coder Coder() const { return settings_.coder; }
  void SetCoder(zonal::Coder coder);
  int Quality() const { return settings_.quality; }
  void SetQuality(int quality);
  zonal::Subsampling Subsampling() const { return settings_.subsampling; }
  void SetSubsampling(zonal::Subsampling subsampling);

  // What it shows: the area and the coder's result in colour, the coded planes, their row of
  // zonal-cli --rd --colour's table and the file, the figures' text, the note on a grey picture
  // (empty for a picture in colour), and the chart.
  const QImage& SourcePicture() const;
  const QImage& ResultPicture() const;
  const PlaneView& Planes() const { return *planes_; }
  const zonal::ColourRow& Row() const { return row_; }
  const std::vector<std::uint8_t>& File() const { return coded_.file; }
  QString FiguresText() const;
  QString Note() const;
  colour::ColourChart& Chart() { return chart_; }

  // What zonal-cli --rd --colour prints for the picture: what Ctrl+C copies.
  QString RdText();

  // Writes the file of the coder, quality and sampling chosen to `path`, whole or not at all:
  // the bytes zonal-cli --coder C --colour --subsampling S --quality Q writes. Then tells its
  // size and bits per pixel (the message returned); a failure shows the standard error box and
  // returns nothing.
  std::optional<QString> SaveJpeg(const QString& path);
  // The name "Save as JPEG…" proposes: "demo-jpeg-q75-420.jpg".
  QString ProposedName() const;
  // The file dialog by default; the tests answer it themselves.
  void SetChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

 private:
  void Update();
  // Makes the chosen coder's curves, when not made yet; shows them on the chart.
  void MakeCurves();
  void ShowCurves();
  void CopyText();
  void SaveJpegAs();

  TForm1& form_;
  zonal::ColourSettings settings_;
  std::optional<zonal::ColourAnalysis> analysis_;
  zonal::ColourCoded coded_;
  zonal::ColourRow row_;
  // Each coder's curves (kColourCoders' order), made when first shown; the whole table, when
  // first copied. Both go with the picture.
  std::array<std::optional<std::array<std::vector<zonal::ColourRow>, 3>>, 2> curves_;
  std::optional<zonal::Coder> shownCurves_;  // the coder whose curves the chart shows
  std::optional<QString> rdText_;
  FileChooser chooser_;

  QComboBox* coderBox_;
  QSpinBox* qualityBox_;
  QSlider* qualitySlider_;
  QComboBox* samplingBox_;
  QPushButton* saveButton_;
  ZoomedPicture* source_;
  ZoomedPicture* result_;
  QLabel* resultCaption_;
  PlaneView* planes_;
  QLabel* figures_;
  QLabel* note_;
  colour::ColourChart chart_;
};

// Adds "Colour…" (Ctrl+K) to the main window's context menu. The window is made when first asked
// for and works everything out again when a new picture is loaded.
void InstallColourWindow(WindowExtras& extras);

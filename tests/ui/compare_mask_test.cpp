// The learner's own mask in the Compare window: made by clicks in the block inspector, it stands as
// one point at its K on the figures against K and can be shown in either picture, its figures and
// picture those of zonal-cli --select mask --mask HEX; it follows further clicks and goes with
// "Reset to zone N". Runs in a temporary folder holding demo.bmp.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Unit1.h"
#include "block_inspector.h"
#include "compare_window.h"
#include "methods/methods.h"
#include "tool_window_fixture.h"
#include "window_extras.h"

namespace {

using zonal::Method;
using zonal::Rule;
using zonal::Transform;
using zonal::test::RunZonalCli;
using Figure = CompareWindow::Figure;

class CompareMaskTest : public zonal::test::ToolWindowTest<CompareWindow> {
 protected:
  CompareMaskTest()
      : ToolWindowTest(
            [](WindowExtras& extras) {
              InstallCompareWindow(extras);
              new BlockInspector(extras);
            },
            QStringLiteral("Compare Methods…")) {}

  BlockInspectorWindow& Inspector() {
    auto* inspector = extras_->findChild<BlockInspector*>();
    EXPECT_NE(inspector, nullptr);
    return *inspector->Window();
  }
  // A click on the inspector's coefficient (u, v).
  void Click(int u, int v) {
    BlockInspectorWindow& inspector = Inspector();
    QTest::mouseClick(&inspector, Qt::LeftButton, {},
                      inspector.CellRect(BlockInspectorWindow::Panel::Coefficients, u, v).center());
  }
  // What zonal-cli --report prints for `mask` on the transform's: the method table's one row.
  // Writes its picture to cli.png.
  static std::string CliMaskRow(Transform transform, std::uint64_t mask) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(mask));
    const std::string table =
        RunZonalCli("--transform " + std::string(zonal::TransformName(transform)) +
                    " --select mask --mask " + hex + " --report demo.bmp cli.png");
    return table.substr(table.find('\n') + 1);
  }
  static QImage CliPicture() {
    return QImage(QStringLiteral("cli.png")).convertToFormat(QImage::Format_Grayscale8);
  }
};

TEST_F(CompareMaskTest, ClickedMaskIsAPointAndAPictureAsZonalCliCodesIt) {
  form_->TrackBar1->SetPosition(3);
  CompareWindow& window = Open();
  auto* right = window.findChildren<QComboBox*>().back();  // the right picture's chooser
  const int entries = right->count();
  EXPECT_FALSE(window.MaskPoint().has_value());
  EXPECT_FALSE(window.SetPictureMask(1));

  // In the inspector: the WHT's zone at N = 3, one coefficient added and one taken out.
  extras_->findChild<BlockInspector*>()->InspectAt(QPoint(100, 300));
  Inspector().SetMethod({Transform::kWht, Rule::kZone});
  Click(5, 2);
  Click(0, 1);
  ASSERT_TRUE(Inspector().CustomMask().has_value());
  std::uint64_t mask = *Inspector().CustomMask();
  ASSERT_EQ(std::popcount(mask), 10);
  ASSERT_EQ(extras_->Mask(), (CustomMask{Transform::kWht, mask}));

  // Its point at K = 10, on each figure against K; none on a rate figure.
  std::string row = CliMaskRow(Transform::kWht, mask);
  ASSERT_EQ(right->count(), entries + 1);
  EXPECT_EQ(right->itemText(entries), QStringLiteral("wht mask"));
  ASSERT_TRUE(window.SetPictureMask(1));
  EXPECT_EQ(right->currentIndex(), entries);
  EXPECT_EQ(window.PictureMethod(1), (Method{Transform::kWht, Rule::kMask}));
  EXPECT_EQ(window.PictureParameter(1), 10);
  EXPECT_EQ(zonal::MethodFiguresLine(window.PictureFigures(1)), row);
  EXPECT_EQ(window.Picture(1), CliPicture());
  const zonal::MethodFigures figures = window.PictureFigures(1);
  ASSERT_TRUE(figures.ssim.has_value());
  const struct {
    Figure figure;
    double value;
  } points[] = {{Figure::Psnr, figures.psnr},
                {Figure::Ssim, *figures.ssim},
                {Figure::EnergyLost, 1.0 - figures.energy}};
  for (const auto& p : points) {
    window.SetFigure(p.figure);
    ASSERT_TRUE(window.MaskPoint().has_value());
    EXPECT_EQ(*window.MaskPoint(), QPointF(10, p.value));
  }
  window.SetFigure(Figure::PsnrRate);
  EXPECT_FALSE(window.MaskPoint().has_value());
  window.SetFigure(Figure::Psnr);

  // Another click: the point and the picture follow; so does the left side, chosen as the
  // learner does.
  Click(7, 7);
  mask = *Inspector().CustomMask();
  row = CliMaskRow(Transform::kWht, mask);
  EXPECT_EQ(window.PictureFigures(1).kept, 11);
  EXPECT_EQ(zonal::MethodFiguresLine(window.PictureFigures(1)), row);
  EXPECT_EQ(window.Picture(1), CliPicture());
  EXPECT_EQ(*window.MaskPoint(), QPointF(11, window.PictureFigures(1).psnr));
  auto* left = window.findChildren<QComboBox*>().at(window.findChildren<QComboBox*>().size() - 2);
  left->setCurrentIndex(entries);
  EXPECT_EQ(window.PictureMethod(0), (Method{Transform::kWht, Rule::kMask}));
  EXPECT_EQ(window.Picture(0), CliPicture());

  // The same mask on another transform.
  Inspector().SetMethod({Transform::kHaar, Rule::kMask});
  row = CliMaskRow(Transform::kHaar, mask);
  EXPECT_EQ(right->itemText(entries), QStringLiteral("haar mask"));
  EXPECT_EQ(zonal::MethodFiguresLine(window.PictureFigures(1)), row);
  EXPECT_EQ(window.Picture(1), CliPicture());

  // Reset: the point and the entries go, and each side shows what it showed before the mask.
  QTest::mouseClick(Inspector().findChild<QPushButton*>(), Qt::LeftButton);
  EXPECT_FALSE(extras_->Mask().has_value());
  EXPECT_FALSE(window.MaskPoint().has_value());
  EXPECT_EQ(right->count(), entries);
  EXPECT_EQ(window.PictureMethod(1), (Method{Transform::kWht, Rule::kZigzag}));
  EXPECT_EQ(window.PictureMethod(0), (Method{Transform::kDct, Rule::kZigzag}));
  EXPECT_EQ(right->currentText(), QStringLiteral("wht zigzag"));
  EXPECT_EQ(window.PictureFigures(1).kept, window.K());
}

// A mask made before the Compare window opens is there at once.
TEST_F(CompareMaskTest, MaskMadeBeforeOpeningIsOffered) {
  extras_->findChild<BlockInspector*>()->InspectAt(QPoint(0, 0));
  Click(0, 0);  // the zone at N = 14 less the mean: 63 coefficients
  const std::uint64_t mask = *Inspector().CustomMask();
  ASSERT_EQ(mask, ~std::uint64_t{1});
  CompareWindow& window = Open();
  const std::string row = CliMaskRow(Transform::kDct, mask);
  ASSERT_TRUE(window.MaskPoint().has_value());
  ASSERT_TRUE(window.SetPictureMask(0));
  EXPECT_EQ(zonal::MethodFiguresLine(window.PictureFigures(0)), row);
  EXPECT_EQ(*window.MaskPoint(), QPointF(63, window.PictureFigures(0).psnr));
  EXPECT_EQ(window.Picture(0), CliPicture());
}

}  // namespace

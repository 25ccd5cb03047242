// What the tool windows' charts share: helper series kept out of the legend, the labelled points
// drawn at the edge of an axis for values it can't show (an infinite PSNR), and saving a chart
// view as PNG or SVG.
#pragma once

#include <QColor>
#include <QString>

class QAbstractSeries;
class QChart;
class QChartView;
class QScatterSeries;
class QWidget;

// Hides a helper series from the legend.
void KeepOutOfLegend(QChart& chart, QAbstractSeries* series);

// Makes `points` show `label` (such as "∞") large, in `colour`, beside each of its points.
void LabelEdgePoints(QScatterSeries& points, const QString& label, const QColor& colour);

// Writes what `view` shows to `path`: PNG or SVG by the name's extension, complete or not at all.
// `title` names the drawing inside an SVG. Returns false and says why in `error` when it can't.
bool SaveChartView(QChartView& view, const QString& path, const QString& title,
                   QString* error = nullptr);

// "Save Chart As…": asks for a PNG or SVG name, proposing `proposed`, writes the chart there and
// reports a failure in a box titled `title`.
void SaveChartViewAs(QWidget* parent, QChartView& view, const QString& title,
                     const QString& proposed);

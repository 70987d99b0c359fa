#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

class QWidget;

// The widget as it is painted on its screen, in device pixels. It is also saved, for people to look at,
// as <build>/screenshots/<scale>x/NAME.png, where scale is the screen's device pixel ratio.
QImage Screenshot(const QWidget* widget, const QString& name);

// The share of the picture's edges (pixels that differ from the next one) that painted shows, each colour
// within a small tolerance, with the picture's top-left corner at the best point within radius device
// pixels of near. A picture painted as it is scores about 1; one enlarged from fewer pixels, whose edges
// come out blurred or in blocks, scores far less.
double BestMatch(const QImage& painted, const QImage& picture, QPoint near, int radius);

#pragma once

#include <QIcon>

// Image n of a strip of 16 by 16 pictures (":/pictures/<strip>.png").
QIcon StripIcon(int strip, int n);

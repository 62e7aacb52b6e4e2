#pragma once
// A widget's opacity as a whole (children included), through an opacity effect that exists
// only while the opacity is below 1.

class QWidget;

void nm_statisticSetAlpha(QWidget *view, double alpha);
double nm_statisticAlpha(const QWidget *view);

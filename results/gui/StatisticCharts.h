#pragma once
// A chart beside each statistic's preview: defects by severity per system,
// weighted defects per component, changes by kind, effort per project.
// The product total (the last entry) is left out: it would dwarf the rest.

#include "StatisticRecords.h"

class QChart;

// Stacked bars per system: Fatal, Severe, Medium, Minor, Unknown of all reporters.
QChart *DefectSeverityChart(const TDefectReport &report);
// One bar per component: its weighted defects.
QChart *WeightedComponentChart(const TDefectReport &ranking);
// Stacked bars per system (or component, for the ranking): Extend, Adapt, Perfect, Convert, Integr.
QChart *ChangeKindChart(const TChangeReport &report, bool ranking);
// One bar per project: its effort.
QChart *ProjectEffortChart(const TProjectReport &report);

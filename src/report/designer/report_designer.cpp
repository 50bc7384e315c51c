/*
 * Only constructs and destroys the abstract designer base; IsMainDesigner is fixed at
 * construction.
 */
#include "report/designer/report_designer.h"

TfrReportDesigner::TfrReportDesigner(bool isMainDesigner, QWidget* parent)
    : QDialog(parent), IsMainDesigner(isMainDesigner) {}

TfrReportDesigner::~TfrReportDesigner() = default;

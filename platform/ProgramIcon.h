// Polycyte's own icon: a cluster of seven hexagonal cells, as the endothelium looks under the microscope.
#pragma once

#include <QIcon>

// The icon at the usual window and menu sizes, drawn once.
QIcon ProgramIcon();

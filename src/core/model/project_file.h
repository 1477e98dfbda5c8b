#pragma once
// Project files as a whole: the header every kind starts with, reading and
// writing files on disk, the device sections and the standard bridge project.

#include "device_list_file.h"
#include "project_header.h"
#include "project_io.h"
#include "standard_project.h"

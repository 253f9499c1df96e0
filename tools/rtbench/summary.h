// summary.h -- the benchmark's figures over a configuration's frames: percentiles, the table
// on stdout and the CSV files
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "rtbench/measure.h"

// The value at percentile p (0 to 100) of the values, linearly interpolated between the two
// nearest ranks. The values need not be sorted; an empty list gives not-a-number.
double percentile(std::vector<double> values, double p);

// One configuration: a scene at one resolution and grid step (1 for the per-pixel
// reference), with its frames in tick order.
struct Configuration {
    std::string scene;
    int width = 0;
    int height = 0;
    int gridStep = 0;
    int threads = 1;  // that sampled its frames
    std::string draw = "mesh";  // the drawing path: mesh or image
    unsigned lights = 2;
    int windowWidth = 0;
    int windowHeight = 0;
    std::vector<FrameFigures> frames;
};

// Column names and values of a configuration's summary row, in the CSV's order.
std::string summaryCsvHeader();
std::string summaryCsvRow(const Configuration& configuration);
// Every frame of a configuration, one line each.
std::string framesCsvHeader();
std::string framesCsvRows(const Configuration& configuration);

// The aligned table: a header, then one line per configuration.
// The names of its columns, each heading's two lines in one: "ns/ray", "frame ms p50".
std::vector<std::string> tableColumnNames();
void printTableHeader(std::FILE* stream);
void printTableRow(std::FILE* stream, const Configuration& configuration);

// What more threads bought: for each scene, resolution and grid step measured at several
// thread counts, the wall-clock time of the two sampling passes, its speed-up over the
// fewest threads (one, if measured) and the efficiency (speed-up per thread added), and the
// whole frame's time with the sampling's share of it.
void printScalingTable(std::FILE* stream, const std::vector<Configuration>& configurations);

// settings_scope.h -- render settings for tests: settings at a row of the table, single changes
// of a record's settings, and a change for the life of a test, the earlier settings restored
// after (for the process's renderer, which outlives a test)
#pragma once

#include "frame/frame.h"

constexpr int resolution640 = 3;
constexpr int resolution1024 = 5;

// Render settings at that row of the table and grid step, without overlays.
inline RenderSettings settingsAt(int resolutionIndex, int gridStep = startGridStep)
{
    RenderSettings settings = startSettings;
    changeRenderSettings(settings, resolutionIndex, gridStep, false, false);
    return settings;
}

// Only the resolution changes; the grid step and the overlays stay.
inline void selectResolution(RenderSettings& s, int index)
{
    changeRenderSettings(s, index, s.gridStep, s.showSamplePoints, s.showObjectRects);
}

// Only the grid step changes.
inline void selectGridStep(RenderSettings& s, int step)
{
    changeRenderSettings(s, s.resolutionIndex, step, s.showSamplePoints, s.showObjectRects);
}

class SettingsScope {
public:
    SettingsScope(RenderSettings& settings, int resolutionIndex, int gridStep = startGridStep)
        : settings(settings), saved(settings)
    {
        changeRenderSettings(settings, resolutionIndex, gridStep, false, false);
    }
    ~SettingsScope()
    {
        changeRenderSettings(settings, saved.resolutionIndex, saved.gridStep,
                             saved.showSamplePoints, saved.showObjectRects);
    }
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;

private:
    RenderSettings& settings;
    RenderSettings saved;
};

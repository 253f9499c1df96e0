// settings_scope.h -- render settings for the life of a test, the earlier ones restored after
#pragma once

#include "frame/frame.h"

class SettingsScope {
public:
    explicit SettingsScope(int resolutionIndex, int gridStep = startGridStep)
        : saved(renderSettings)
    {
        changeRenderSettings(resolutionIndex, gridStep, false, false);
    }
    ~SettingsScope()
    {
        changeRenderSettings(saved.resolutionIndex, saved.gridStep, saved.showSamplePoints,
                             saved.showObjectRects);
    }
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;

private:
    RenderSettings saved;
};

// Only the resolution changes; the grid step and the overlays stay.
inline void selectResolution(int index)
{
    const RenderSettings& s = renderSettings;
    changeRenderSettings(index, s.gridStep, s.showSamplePoints, s.showObjectRects);
}

// Only the grid step changes.
inline void selectGridStep(int step)
{
    const RenderSettings& s = renderSettings;
    changeRenderSettings(s.resolutionIndex, step, s.showSamplePoints, s.showObjectRects);
}

constexpr int resolution640 = 3;
constexpr int resolution1024 = 5;

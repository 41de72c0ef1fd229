// The editor window.
#pragma once

#include "DistrhoUI.hpp"

class TembrioOkno : public DISTRHO::UI {
  public:
    TembrioOkno();

  protected:
    void onNanoDisplay() override;
    void parameterChanged(uint32_t index, float value) override;
};

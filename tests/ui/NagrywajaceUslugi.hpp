// A test double of the editor's services: records every call in order as one short line, so a test states
// exactly what the editor asked of its host ("begin 1", "set 1 45", "end 1", "state poglos_zrodlo=hall",
// "file poglos_wav", "repaint", "size 1320x561").
#pragma once

#include "DistrhoUI.hpp"

#include <cstdio>
#include <string>
#include <vector>

class NagrywajaceUslugi : public DISTRHO::UIServices {
  public:
    std::vector<std::string> wywolania;
    bool odpowiedzNaPlik = true; // what requestStateFile returns

    void editParameter(uint32_t index, bool started) override {
        zapisz((started ? "begin " : "end ") + std::to_string(index));
    }
    void setParameterValue(uint32_t index, float value) override {
        char t[64];
        std::snprintf(t, sizeof t, "set %u %g", index, double(value));
        zapisz(t);
    }
    void setState(const char* key, const char* value) override {
        zapisz(std::string("state ") + key + "=" + value);
    }
    bool requestStateFile(const char* key) override {
        zapisz(std::string("file ") + key);
        return odpowiedzNaPlik;
    }
    void repaint() override { zapisz("repaint"); }
    void setSize(uint32_t width, uint32_t height) override {
        zapisz("size " + std::to_string(width) + "x" + std::to_string(height));
    }

    // The calls other than repaints, and forgetting everything so far.
    std::vector<std::string> bezOdswiezen() const {
        std::vector<std::string> w;
        for (const std::string& s : wywolania)
            if (s != "repaint") w.push_back(s);
        return w;
    }
    size_t liczbaOdswiezen() const { return wywolania.size() - bezOdswiezen().size(); }
    void wyczysc() { wywolania.clear(); }

  private:
    void zapisz(std::string s) { wywolania.push_back(std::move(s)); }
};

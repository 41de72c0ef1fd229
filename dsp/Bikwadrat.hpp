// One second-order filter section: double-precision coefficients (already divided by a0) and memories,
// single-precision samples in and out. Outputs of magnitude below 1e-25 are flushed to exact zero so a
// decaying section settles at zeros instead of denormals.
#pragma once

struct Bikwadrat {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    // Audio thread.
    float krok(float wejscie) noexcept {
        const double x = wejscie;
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        if (y > -1e-25 && y < 1e-25) y = 0.0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return float(y);
    }

    // Clears the memories, keeps the coefficients.
    void wyczysc() noexcept { x1 = x2 = y1 = y2 = 0.0; }

    void kopiujWspolczynniki(const Bikwadrat& z) noexcept {
        b0 = z.b0;
        b1 = z.b1;
        b2 = z.b2;
        a1 = z.a1;
        a2 = z.a2;
    }

    // Second-order high-pass / low-pass from w0 and the factor that turns sin w0 into alpha.
    // a2 is (1 - alpha) * (1/a0), or (1 - alpha) / a0 when `a2Dzielone` (the two round differently).
    void ustawGornoprzepustowy(double w0, double czynnikAlfa) noexcept;
    void ustawDolnoprzepustowy(double w0, double czynnikAlfa, bool a2Dzielone = false) noexcept;
};

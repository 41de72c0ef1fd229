// Plain per-sample convolution engine, written line by line from the algorithm's description with no
// regard for speed: the reference the optimised `Splot` must match bit for bit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Adds a stereo reverb tail to a signal one sample at a time: the first 512 taps are convolved
// directly in time, the rest in partitions of 512 taps through 1024-point transforms. krok feeds
// one mono send to both paths and runs blockStep after each 512th sample; that step's output is
// played during the next block, which is why the partitions start at tap 512. Set czestotliwosc,
// call ustawTablice, then przygotuj, before the first krok: the gain depends on the rate, and the
// partition spectra need the tables.
class SplotWzorcowy {
  public:
    double czestotliwosc = 48000.0;
    // The spectral sums of the last block step, bins 0 … 512: left re, left im, right re, right im.
    std::vector<double> sumy[4];

    void ustawTablice() {
        c.assign(512, 0.0);
        s.assign(512, 0.0);
        rev.assign(1024, 0);
        c[0] = 1.0;
        // Minus sin(0) is negative zero, so entry 0 follows the same formula as the loop; a
        // comparison of bits sees the sign of a zero.
        s[0] = -0.0;
        for (int k = 1; k < 512; ++k) {
            c[k] = std::cos(k * 0.0061359231515425647);
            s[k] = -std::sin(k * 0.0061359231515425647);
        }
        // Reverses the ten bits of each index: 1 becomes 512, 3 becomes 768.
        for (int i = 0; i < 1024; ++i) {
            int r = 0;
            for (int b = 0; b < 10; ++b)
                if (i & (1 << b)) r |= 1 << (9 - b);
            rev[i] = r;
        }
    }

    void przygotuj(const float* Lr, const float* Rr, size_t a, double x) {
        double sumaL = 0.0, sumaR = 0.0;
        for (size_t i = 0; i < a; ++i)
            sumaL += (double)Lr[i] * (double)Lr[i];
        for (size_t i = 0; i < a; ++i)
            sumaR += (double)Rr[i] * (double)Rr[i];
        double E = sumaL + sumaR;
        double m = a < 1 ? 0.0 : E * 0.5 / (double)a;
        // m is the mean square over both sides, so one gain serves both and keeps their balance.
        // The threshold is 1/8000 squared, where the square root formula reaches 8000 too, so the
        // gain has no jump there and an empty or silent response divides by nothing.
        double K = (a < 1 || m < 1.5625e-8) ? 8000.0 : 1.0 / std::sqrt(m);
        double J = (44100.0 / czestotliwosc) * x * K * 0.0012589254117941662;

        headL.assign(512, 0.0f);
        headR.assign(512, 0.0f);
        for (size_t i = 0; i < std::min<size_t>(a, 512); ++i) {
            headL[i] = (float)(Lr[i] * J);
            headR[i] = (float)(Rr[i] * J);
        }
        headActive = false;
        // Checked after scaling and rounding to float; a negative zero counts as silent.
        for (int i = 0; i < 512; ++i)
            if (headL[i] != 0.0f || headR[i] != 0.0f) headActive = true;
        history.assign(512, 0.0f);
        historyPos = 0;

        // Counts the partitions for taps 512 and up, at least one: a = 1536 gives 1535 / 512 = 2,
        // a = 1537 gives 3.
        P = a <= 1024 ? 1 : (int)((a - 1) / 512);
        const float* sides[2] = {Lr, Rr};
        for (int side = 0; side < 2; ++side) {
            spectra[side].assign((size_t)P * 513, Zespolona{});
            for (int p = 0; p < P; ++p) {
                std::vector<double> re(1024, 0.0), im(1024, 0.0);
                // Taps fill only the first half of the frame; the zero half leaves 512 output
                // samples free of circular wrap. Taps past the end of the response stay zero.
                for (size_t k = 0; k < 512; ++k) {
                    size_t tap = 512 * (size_t)(p + 1) + k;
                    if (tap < a) re[k] = sides[side][tap] * J;
                }
                fft(re, im, false);
                for (int k = 0; k <= 512; ++k)
                    spectra[side][(size_t)p * 513 + k] = {re[k], im[k]};
            }
        }
        delayLine.assign((size_t)P * 513, Zespolona{});
        delayPos = 0;
        frame.assign(1024, 0.0);
        blockOutL.assign(512, 0.0f);
        blockOutR.assign(512, 0.0f);
        blockPos = 0;
    }

    int liczbaPartycji() const { return P; }

    void krok(float& L, float& R, float reverbSend) {
        // Taken before L and R are changed in place below, so the send holds only the dry input.
        float send = 0.5f * reverbSend * (L + R);
        frame[512 + blockPos] = send;
        float wetL = blockOutL[blockPos], wetR = blockOutR[blockPos];
        if (headActive) {
            history[historyPos] = send;
            float sumL = 0.0f, sumR = 0.0f;
            for (int j = 0; j < 512; ++j) {
                // j = 0 is the sample just stored. Adding 512 keeps the index from going negative:
                // historyPos 3 with j 5 reads entry 510.
                sumL += headL[j] * history[(historyPos - j + 512) % 512];
                sumR += headR[j] * history[(historyPos - j + 512) % 512];
            }
            historyPos = (historyPos + 1) % 512;
            wetL += sumL;
            wetR += sumR;
        }
        L += wetL;
        R += wetR;
        blockPos++;
        if (blockPos == 512) {
            blockPos = 0;
            blockStep();
        }
    }

  private:
    struct Zespolona {
        double re = 0.0, im = 0.0;
    };
    static Zespolona razy(Zespolona a, Zespolona b) {
        return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    }

    void fft(std::vector<double>& re, std::vector<double>& im, bool inverse) {
        // Swapping only when rev[i] > i exchanges each pair once; a second visit would undo the
        // first.
        for (int i = 0; i < 1024; ++i)
            if (rev[i] > i) {
                std::swap(re[i], re[rev[i]]);
                std::swap(im[i], im[rev[i]]);
            }
        for (int len = 2; len <= 1024; len *= 2) {
            int step = 1024 / len, half = len / 2;
            for (int g = 0; g < 1024; g += len)
                for (int k = 0; k < half; ++k) {
                    // For len = 8 the step is 128, so k = 3 uses table entry 384. The inverse
                    // takes the conjugate and does not scale; blockStep multiplies by 1/1024.
                    Zespolona w =
                        inverse ? Zespolona{c[k * step], -s[k * step]} : Zespolona{c[k * step], s[k * step]};
                    Zespolona t = razy(w, {re[g + k + half], im[g + k + half]});
                    // The upper half is written first because both results need the old lower
                    // value.
                    re[g + k + half] = re[g + k] - t.re;
                    im[g + k + half] = im[g + k] - t.im;
                    re[g + k] = re[g + k] + t.re;
                    im[g + k] = im[g + k] + t.im;
                }
        }
    }

    void blockStep() {
        // The frame is copied before its newer half moves down to become the older half of the
        // next one.
        std::vector<double> re(frame), im(1024, 0.0);
        for (int i = 0; i < 512; ++i)
            frame[i] = frame[512 + i];
        fft(re, im, false);
        // The write position moves backwards, so slot delayPos + p holds the spectrum from p
        // blocks ago: with P = 3, going from 0 to 2 leaves the previous block in slot 0.
        delayPos = (delayPos + P - 1) % P;
        for (int k = 0; k <= 512; ++k)
            delayLine[(size_t)delayPos * 513 + k] = {re[k], im[k]};
        std::vector<float>* outs[2] = {&blockOutL, &blockOutR};
        for (int side = 0; side < 2; ++side) {
            std::vector<Zespolona> acc(513);
            for (int p = 0; p < P; ++p) {
                int slot = (delayPos + p) % P;
                for (int k = 0; k <= 512; ++k) {
                    Zespolona prod =
                        razy(spectra[side][(size_t)p * 513 + k], delayLine[(size_t)slot * 513 + k]);
                    acc[k].re += prod.re;
                    acc[k].im += prod.im;
                }
            }
            sumy[2 * side].assign(513, 0.0);
            sumy[2 * side + 1].assign(513, 0.0);
            for (int k = 0; k <= 512; ++k) {
                re[k] = acc[k].re;
                im[k] = acc[k].im;
                sumy[2 * side][k] = acc[k].re;
                sumy[2 * side + 1][k] = acc[k].im;
            }
            // The upper bins mirror the lower ones as conjugates (513 from 511, 1023 from 1), as
            // the spectrum of a real signal requires.
            for (int k = 513; k < 1024; ++k) {
                re[k] = acc[1024 - k].re;
                im[k] = -acc[1024 - k].im;
            }
            fft(re, im, true);
            // The first 512 results contain circular wrap and are dropped.
            for (int e = 0; e < 512; ++e)
                (*outs[side])[e] = (float)(re[512 + e] * 0.0009765625);
        }
    }

    std::vector<double> c, s;
    std::vector<int> rev;
    std::vector<float> headL, headR;
    bool headActive = false;
    std::vector<float> history;
    int historyPos = 0;
    int P = 0;
    std::vector<Zespolona> spectra[2];
    std::vector<Zespolona> delayLine;
    int delayPos = 0;
    std::vector<double> frame;
    std::vector<float> blockOutL, blockOutR;
    int blockPos = 0;
};

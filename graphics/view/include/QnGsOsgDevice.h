#pragma once
// The graphics device of a document window: the views that draw into the
// window the program gave (a vyplat::HostWindow, handed over as the view's
// window handle), or, without a window, views on a pixel buffer.
#include <vector>

#include <QnGsDevice.h>

#include "LumevarExport.h"

class CQNGPViewKernelBase;
class QnGpOsgViewKernelGs;
class QnGsOsgView;
namespace vyplat {
class HostWindow;
}

class LUMEVAR_API QnGsOsgDevice : public QnGsDevice {
public:
    // `window` is the program's vyplat::HostWindow of the document's view (a
    // CView's GetSafeHwnd()); null makes a windowless device.
    explicit QnGsOsgDevice(void* window);
    ~QnGsOsgDevice() override;
    QnGsOsgDevice(const QnGsOsgDevice&) = delete;
    QnGsOsgDevice& operator=(const QnGsOsgDevice&) = delete;

    // --- QnGsDevice ----------------------------------------------------------
    void update() override;
    bool add(QnGsView* view) override;
    bool erase(QnGsView* view) override;
    QnGsView* view(unsigned index) const override;
    void pauseRendering() override;
    void resumeRendering() override;
    void regenAll() override;

    // --- further operations --------------------------------------------------
    void eraseAll();
    bool isReady() const { return ready_; }
    bool windowless() const { return windowless_; }
    vyplat::HostWindow* window() const { return window_; }
    unsigned viewCount() const { return static_cast<unsigned>(views_.size()); }
    void setBackgroundColor(int rgb) { backgroundColor_ = rgb; }
    int backgroundColor() const { return backgroundColor_; }
    // The current document's framework window view when the device was made
    // on one: its views then draw through that window's kernel.
    CQNGPViewKernelBase* viewKernel() const { return viewKernel_; }

    // Views of a window that holds several: the first view's kernel owns the
    // window; 2 views take the left and right halves, 3 the lower and upper
    // quarter of the left half and the right half, 4 the quarters (lower
    // left, upper left, lower right, upper right). Done on every resize.
    void layoutViews(int width, int height);

    // Width and height in pixels of the graphics context the first view
    // draws into (its traits); false when no view has one yet.
    bool contextSize(int& width, int& height) const;

private:
    QnGpOsgViewKernelGs* ownerKernel() const;

    vyplat::HostWindow* window_;
    CQNGPViewKernelBase* viewKernel_ = nullptr;
    bool windowless_;
    bool ready_ = true;
    int backgroundColor_ = 0;
    std::vector<QnGsView*> views_;
};

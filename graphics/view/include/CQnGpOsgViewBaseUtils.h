#pragma once
// The view utilities through which the framework's window view class
// (CQNGPViewKernelBase) builds and drives its view kernel: kernel set-up by
// the view's work mode, window messages that keep the render loop going or
// draw one frame each, the scene roots, zoom to the model.
#include <CQnGpViewBaseUtils.h>
#include <DbObjectId.h>
#include <osg/ref_ptr>
#include <osgGA/CameraManipulator>
#include <osgViewer/View>

#include "LumevarExport.h"

class CQnGsImguiDrawBase;
class ImGuiHandler;
class QnGpOsgViewKernelGs;

class LUMEVAR_API CQnGpOsgViewBaseUtils : public CQnGpViewBaseUtils {
public:
    CQnGpOsgViewBaseUtils();
    ~CQnGpOsgViewBaseUtils() override;
    CQnGpOsgViewBaseUtils(const CQnGpOsgViewBaseUtils&) = delete;
    CQnGpOsgViewBaseUtils& operator=(const CQnGpOsgViewBaseUtils&) = delete;

    // --- CQnGpViewBaseUtils ------------------------------------------------
    void setViewKernel(CQNGPViewKernelBase* view) override { windowView_ = view; }
    void* getOsgViewer() override;
    // Builds the kernel on the window view's window (its GetSafeHwnd(), the
    // program's vyplat::HostWindow) for the view's work mode.
    void initViewer(void* windowData, void* extra) override;
    int onWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void* getDataSubset() override { return nullptr; }
    void setDataSubset(void*) override {}
    CQnGpOsgModelObjectBase* getOsgModel() override;
    void zoomAll() override;
    void invalidate(int erase) override;

    // --- further operations ------------------------------------------------
    // Work mode 3: the main manipulator; 1 and 2: the work-mode manipulators;
    // otherwise none.
    osgGA::CameraManipulator* currentManipulator();
    // The kernel's manipulators of work modes 1 and 2 (null without a
    // kernel); the setters replace them, and a later applyWorkMode installs
    // the one of the view's mode.
    osgGA::CameraManipulator* modeOneManipulator() const;
    osgGA::CameraManipulator* modeTwoManipulator() const;
    void setModeOneManipulator(osgGA::CameraManipulator* manipulator);
    void setModeTwoManipulator(osgGA::CameraManipulator* manipulator);
    // Puts the kernel's main manipulator back as the camera manipulator.
    void installMainManipulator();
    bool hasGraphicsContext() const { return true; }
    // A pointer kept for the caller, not owned.
    void* userObject() const { return userObject_; }
    void setUserObject(void* object) { userObject_ = object; }
    void applyWorkMode();
    void renderFrame();
    // Ends the kernel and unbinds from the window view.
    void release();
    QnGpOsgViewKernelGs* kernel() const;
    CQNGPViewKernelBase* viewKernel() const { return windowView_; }
    bool isRealized() const;
    bool isViewerReady() const;
    // The kernel's off-screen capture operation, made anew on its main
    // camera.
    void createOffscreenOperation();
    // The last frame that the off-screen capture read, as a 2D texture of
    // the view's context (made current); its name, kept for the next upload;
    // the name as it was when the capture holds no frame yet; 0 without a
    // capture.
    unsigned uploadTexture();
    // A render-to-texture poster of 800 x 600 of the current document's
    // first graphics view into the file, written over the four frames that
    // follow; false when there is no such view or it is still printing.
    bool saveSnapshot(const std::wstring& file);

    // --- immediate-mode overlay ------------------------------------------
    // The handler that passes the view's events to the host's immediate-mode
    // UI object; made with the utilities, never null.
    ImGuiHandler* imguiHandler() const { return imguiHandler_.get(); }
    // Drops the kernel and the window view and starts over with a new
    // overlay handler that has no drawing object.
    void createEventHandler();
    // Gives the overlay handler the drawing object and adds the handler to
    // the viewer's event handlers; nothing when the viewer is null.
    void addEventHandler(CQnGsImguiDrawBase* drawObject, osgViewer::View* viewer);

    // A byte kept for the caller (its low byte); 0 until set.
    void setHudOption(int option) { hudOption_ = static_cast<unsigned char>(option & 0xff); }
    unsigned char hudOption() const { return hudOption_; }

    // --- outlines, through the kernel's outline handler ---------------------
    // False, or nothing, while the kernel holds no outline handler.
    bool removeOutline(const DbObjectId& id);
    bool addOutline(const DbObjectId& id);
    // Outlines every selected entity, then runs the command "SelectedCmds".
    void outlineSelection();
    void clearSelectionOutline();

private:
    osg::ref_ptr<ImGuiHandler> imguiHandler_;
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel_;
    CQNGPViewKernelBase* windowView_ = nullptr;
    void* userObject_ = nullptr;
    unsigned char hudOption_ = 0;
};

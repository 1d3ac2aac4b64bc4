#pragma once
// A window of the program: a fixed client area on which its controls sit, a caption,
// the activation event and the modal show that the notification relies on.

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QEventLoop;
class QVBoxLayout;

namespace platform {

class Form : public QWidget {
    Q_OBJECT
public:
    enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };
    enum class Position { Designed, ScreenCenter, MainFormCenter };
    enum class BorderStyle { Dialog, None };

    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    // Showing tells the window manager first what kind of window this is (see prepareWindow).
    void setVisible(bool visible) override;

    // The area inside the frame; controls are placed on it in client pixels.
    QWidget* clientArea() const { return m_client; }
    void setClientSize(int width, int height);
    void setBorderStyle(BorderStyle style);
    BorderStyle borderStyle() const { return m_borderStyle; }
    void setPosition(Position position) { m_position = position; }

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

    // Alpha blending of the whole form, 255 being opaque. Done per pixel (the window
    // gets an alpha channel) rather than with window opacity, which Wayland compositors
    // ignore: a compositor shows what lies beneath through it. Where none runs, the form
    // blends itself with a picture of the screen beneath it, taken as it is shown, so
    // that it looks the same. The form's background is painted by the client area,
    // inside the blend. Set it before the form is first shown.
    void setAlphaBlendValue(int value);
    int alphaBlendValue() const { return m_alphaBlendValue; }

    // Message boxes owned by this form are drawn inside it, above its client area and
    // outside its alpha blend, rather than as windows of their own: no window manager
    // can then part them from the form, stack them under it or keep their focus apart.
    void setBoxesInside(bool inside) { m_boxesInside = inside; }
    bool boxesInside() const { return m_boxesInside; }

    // Minimizes the form. makeVisible() brings it back also where the window system
    // cannot be asked to restore a minimized window (Wayland): there the form is
    // withdrawn and shown anew.
    void minimize();
    void makeVisible();

    // Whether the windows are Wayland surfaces: the program can then neither place its
    // windows nor take one out of the minimized state.
    static bool onWayland();

    // Shows the form modally: disables the program's other visible windows, shows and
    // activates the form, raises activated() once before the modal loop starts, then
    // resets the modal result and loops until it is set. Hides the form, re-enables
    // exactly the windows it disabled and hands activation back. Returns the result.
    int showModal();
    bool isModal() const { return m_modal; }
    int modalResult() const { return m_modalResult; }
    void setModalResult(int result);

    // Close: ends a modal show with the cancel result; closing the main form ends the
    // program; any other form is hidden.
    void closeForm();

    // Makes this the program's active form; raises activated() only when activation
    // passes to it from another form of the program (a message box does not count).
    void activate();
    static Form* activeForm();

    static void setMainForm(Form* form);
    static Form* mainForm();

    // A frame the program draws itself around the client area of dialog-frame forms,
    // in place of the window system's: given the form and its client area, it returns a
    // widget that holds the client area. Forms created afterwards get one; the window
    // system then draws no frame, and the main form's title for the window system stays
    // the application title while its drawn caption follows caption().
    using FrameFactory = std::function<QWidget*(Form* form, QWidget* client)>;
    static void setFrameFactory(FrameFactory factory);
    QWidget* frame() const { return m_frame; }

signals:
    void activated();
    void captionChanged(const QString& caption);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Called before anything that makes the form's window-system window (see Form.cpp).
    void chooseTranslucency();
    // Whether the form has been drawn since it was last shown.
    bool drawnSinceShown() const { return m_drawn; }

private:
    void becomeActive();
    void prepareWindow();
    void keepOnTopFormsAbove();
    void releaseFormsAbove();
    void applyPosition();
    QRect placeArea() const;
    void placeFramed();
    void captureBeneath();
    void removeFrame();

    QWidget* m_client = nullptr;
    bool m_drawn = false;
    QWidget* m_frame = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QString m_caption;
    BorderStyle m_borderStyle = BorderStyle::Dialog;
    Position m_position = Position::Designed;
    int m_alphaBlendValue = 255;
    QPixmap m_beneath; // the screen under a blended form while shown, where no compositor runs
    bool m_boxesInside = false;
    bool m_minimized = false;
    bool m_positioned = false;
    bool m_recheckPlace = false; // placed before it was framed: looked at once it is
    bool m_remapHeld = false; // forms kept above are mapped anew once this one is drawn
    bool m_modal = false;
    int m_modalResult = mrNone;
    QEventLoop* m_modalLoop = nullptr;
    QPointer<Form> m_heldAbove; // the form this one belongs to for the while, if any
};

} // namespace platform

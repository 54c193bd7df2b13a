// A picture of the examination window that only turns the mouse into events: the page that owns it decides
// what a press, a move, a release or a click means.
#pragma once

#include <QImage>
#include <QWidget>

class TFrameView : public QWidget {
    Q_OBJECT
public:
    // OneToOne shows the picture from its top-left corner at its own size (cut by the view); Stretch fills
    // the view with it.
    enum class TScaling { OneToOne, Stretch };

    explicit TFrameView(TScaling scaling, QWidget* parent = nullptr);

    // Shows the picture (an empty image shows nothing).
    void SetPicture(const QImage& picture);
    void Clear() { SetPicture(QImage()); }
    const QImage& Picture() const { return FPicture; }
    // The picture to draw on in place (the rubber band); Update() repaints it.
    QImage& EditablePicture() { return FPicture; }

    // The frame index the view shows, or -1.
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

signals:
    void MousePressed(Qt::MouseButton button, QPoint position, Qt::KeyboardModifiers modifiers);
    void MouseMoved(QPoint position, Qt::MouseButtons buttons);
    void MouseReleased(Qt::MouseButton button, QPoint position);
    // A left press and release over the view.
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TScaling FScaling;
    QImage FPicture;
    int FTag = -1;
};

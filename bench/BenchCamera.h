// The main camera as the capture page holds it, over the synthetic endothelium: for the camera benchmarks.
#pragma once

#include "SyntheticVideoSource.h"
#include "UBVideoGrabber_Espec_C.h"
#include "VideoSourceFactory.h"

#include <QEventLoop>
#include <QWidget>
#include <memory>

struct TSyntheticMainCamera {
    TSyntheticMainCamera()
        : maker([](TCameraRole) {
              return std::make_unique<TSyntheticVideoSource>(TSyntheticVideoSource::TScene::Endothelium);
          })
    {
        host.resize(660, 520);
        host.show();
        grabber = std::make_unique<TVGrabber_Espec_C>(&host, 640, 480, 20, 0, 100, false, false);
    }
    // The camera's source; null when the synthetic camera did not open.
    TVideoSource* Source() { return grabber->Component()->Source(); }
    // Waits for the source's next frame: the first one waits for the one-time generation, so a measured run
    // starts after it.
    static void WaitForFrame(TVideoSource& source)
    {
        QEventLoop loop;
        QObject::connect(&source, &TVideoSource::FrameArrived, &loop, &QEventLoop::quit);
        loop.exec();
    }

    TVideoSourceMakerScope maker;
    QWidget host;
    std::unique_ptr<TVGrabber_Espec_C> grabber;
};

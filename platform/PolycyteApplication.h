// The application object: an error that escapes any event handler is reported and the event loop goes on.
#pragma once

#include <QApplication>

class TPolycyteApplication : public QApplication {
public:
    TPolycyteApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

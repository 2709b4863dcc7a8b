// planted: monitor/main.cpp
#include <QApplication>
// Runs the event loop in a QApplication subclass that only inherits its constructors.
class LampApplication : public QApplication
{
public:
    using QApplication::QApplication;
};
int main(int argc, char **argv)
{
    LampApplication app(argc, argv);
    return app.exec();
}

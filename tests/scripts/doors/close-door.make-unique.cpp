// planted: lcr/main.cpp
#include <QApplication>
#include <memory>
// Holds the application on the heap until main returns, then destroys it.
int main(int argc, char **argv)
{
    auto app = std::make_unique<QApplication>(argc, argv);
    return app->exec();
}

// Compiled only by the layer tests, against a window-free library: this include must fail.
#include <QWidget>

int probe()
{
    return 0;
}

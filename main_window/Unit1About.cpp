// The About button.

#include "Unit1.h"

#include "about/Unit2.h"

void TForm1::Button3Click(QObject*)
{
    Form2->showModal();
}

#include "EmptyDocumentProbe.h"

#include "RichViews.h"
#include "richtext/RichText.h"

#include <QTextBrowser>
#include <QVBoxLayout>

EmptyDocumentProbe::EmptyDocumentProbe(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmTemp"));
    rvGridTemp = RichViews::CreateViewer(this, QStringLiteral("rvGridTemp"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rvGridTemp);
    hide();
}

bool EmptyDocumentProbe::IsRichFieldEmpty(const QVariant &value)
{
    // The station reads RTF only: anything else shows as nothing, so it counts as empty.
    if (!RichText::LoadRtfOnly(*rvGridTemp->document(), value))
        return true;
    return RichText::IsDocumentEmpty(*rvGridTemp->document());
}

/*
 * Builds two kinds of control row from a plan of names and places. Each builder returns a tuple
 * that the page unpacks into its own members, so the order of the tuple is the contract between
 * the two. WireLooksRow then connects the swatches and the up-down of a looks row to the handlers
 * the page passes in.
 */
#include "app/sharedrows.h"

#include "app/form2.h"

namespace rows {

AngleRow MakeAngleRow(QWidget *parent, const AnglePlan &plan)
{
    const auto &n = plan.names;
    const auto &x = plan.lefts;
    // One index means the same control in names, lefts and the tuple: 3 is the degrees box, 5 the
    // minutes box, 7 the seconds box. Several elements share a type, so a swapped pair would still
    // compile.
    return {MakeLabel(parent, n[0], QStringLiteral("Deg"), x[0], plan.headingTop, 24, 16, true),
            MakeLabel(parent, n[1], QStringLiteral("Min"), x[1], plan.headingTop, 22, 16, true),
            MakeLabel(parent, n[2], QStringLiteral("Sec"), x[2], plan.headingTop, 21, 16, true),
            MakeEdit(parent, n[3], QStringLiteral("0"), x[3], plan.boxTop, 32),
            MakeLabel(parent, n[4], QStringLiteral(":"), x[4], plan.colonTop, 4, 16, true),
            MakeEdit(parent, n[5], QStringLiteral("0"), x[5], plan.boxTop, 30),
            MakeLabel(parent, n[6], QStringLiteral(":"), x[6], plan.colonTop, 4, 16, true),
            MakeEdit(parent, n[7], QStringLiteral("0.0"), x[7], plan.secondsTop, 34)};
}

LooksRow MakeLooksRow(QWidget *parent, const LooksPlan &plan)
{
    const auto &n = plan.names;
    QLabel *caption =
        MakeLabel(parent, n[0], QStringLiteral("Change colour"), 13, plan.captionTop, plan.captionWidth, 16, true);
    // The steps are 27, 28, 29 and 28 pixels, so a fixed pitch would shift some swatches.
    constexpr int kSwatchLefts[] = {106, 133, 161, 190, 218};
    TShape *swatches[5];
    for (int i = 0; i < 5; ++i)
        swatches[i] = MakeSwatch(parent, n[1 + i], kSwatchLefts[i], plan.swatchTop, i);
    auto *thickness = new TUpDown(parent, 1, 3, 1);
    thickness->setObjectName(QString::fromLatin1(n[6]));
    thickness->setGeometry(311, 147, 20, 40);
    QLabel *figure = MakeLabel(parent, n[7], QStringLiteral("1"), 339, 163, 8, 16, true);
    QLabel *thicknessCaption =
        MakeLabel(parent, n[8], QStringLiteral("Line thickness"), 358, 163, plan.thicknessCaptionWidth, 16, true);
    return {caption,     swatches[0], swatches[1], swatches[2],     swatches[3],
            swatches[4], thickness,   figure,      thicknessCaption};
}

} // namespace rows

// The arrays are matched by index: handler 0 serves the leftmost swatch, provided the caller
// passes both from left to right.
void TForm2::WireLooksRow(const std::array<TShape *, 5> &swatches, const std::array<Handler, 5> &swatchHandlers,
                          TUpDown *thickness, Handler thicknessHandler)
{
    Wire(thickness, &TUpDown::clicked, thicknessHandler);
    for (std::size_t i = 0; i < swatches.size(); ++i)
        Wire(swatches[i], &TShape::mouseDown, swatchHandlers[i]);
}

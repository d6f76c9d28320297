#pragma once
// The comparison catalogue and the scale of a comparison circle.

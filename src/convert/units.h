#pragma once
// The nine length units and the conversions between them.

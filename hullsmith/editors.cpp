// Placeholder until the hullsmith editors land.

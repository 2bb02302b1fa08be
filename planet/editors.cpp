// Placeholder until the planet editors land.

"""Balance reports and the soak run: seeded headless autoplay runs of the game, read back from
their run reports and traces."""

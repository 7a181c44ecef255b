# The start-up test writes the skin kit out of the program's resources, so it
# carries the kit as a resource, the way the program does.
morlavi_embed_skin_kit(tst_startup)

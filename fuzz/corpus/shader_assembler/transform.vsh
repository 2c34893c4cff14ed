vs.1.1
; transform and light
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
mov a0.x, v1.x
mul r0, v2, c[a0.x + 4]
mad oD0, r0, c8.xxxx, -c9
rsq r1.w, r1.w
m4x4 oT0, v3, c10
mov oFog, r0.w

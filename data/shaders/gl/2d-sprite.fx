#version 120

technique Default
{
    pass P0
    {
        VertexShader = 2d-sprite.vs ;
        PixelShader = 2d-sprite.fs ;
        EnableDepthTest = FALSE ;
        EnableDepthMask = FALSE ;
        EnableCulling = FALSE ;
        EnableBlending = FALSE ;
        BlendFuncSrc = ONE ;
        BlendFuncDst = ZERO ;
    }
}
